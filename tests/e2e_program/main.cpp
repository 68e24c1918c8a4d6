// Murmelo as the end-to-end tests run it: the same program, built from the same
// libraries and started by the same code, except that the back-end, cloud
// transcription and model hub addresses come from the environment, so the tests can point
// them at fakes on 127.0.0.1. Murmelo itself only has the addresses fixed at
// build time.
#include "app/account/api_service.h"
#include "app/dictation/dictation_pipeline.h"
#include "host/murmelo_program.h"

#include <QtGlobal>

int main(int argc, char *argv[])
{
    if (const QString backend = qEnvironmentVariable("MURMELO_E2E_BACKEND_URL"); !backend.isEmpty())
        ApiService::setDefaultBaseUrl(backend);
    if (const QString cloud = qEnvironmentVariable("MURMELO_E2E_CLOUD_URL"); !cloud.isEmpty())
        transcription_service::setCloudServiceUrl(cloud);
    if (const QString hub = qEnvironmentVariable("MURMELO_E2E_MODEL_HUB_URL"); !hub.isEmpty())
        transcription_service::setModelHubUrl(hub);
    return host::runMurmelo(argc, argv);
}
