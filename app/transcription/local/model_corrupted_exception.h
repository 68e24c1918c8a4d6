#pragma once

#include "platform/exception.h"

// A local model file whose size is off by more than 5 %.
class ModelCorruptedException : public Exception
{
public:
    explicit ModelCorruptedException(QString modelFileName)
        : Exception(QStringLiteral("Model file corrupted: ") + modelFileName), m_modelFileName(std::move(modelFileName))
    {
    }

    const QString &modelFileName() const { return m_modelFileName; }
    QString text() const override { return message(); }

private:
    QString m_modelFileName;
};
