/*
 * Checks that leftover_recordings::keepNewest, given a folder of recording WAVs, keeps the newest
 * one that holds samples, deletes every other recording and its _pcm16 copy, leaves unrelated
 * files alone, and returns the kept path, or nullopt for an empty folder.
 */
#include "app/audio/leftover_recordings.h"
#include "unit/local_engine/local_engine_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(LeftoverRecordings, TheNewestWithSamplesStaysAndEveryOtherRecordingAndCopyGoes)
{
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        localenginetest::writeFile(dir.filePath(name), bytes);
    };
    const QByteArray speech = localenginetest::wavBytes(16000);
    write("recording_900.wav", speech);
    write("recording_1000.wav", speech);
    write("recording_1000_pcm16.wav", speech);
    write("recording_900_pcm16.wav", speech);
    // Killed as it started: a header and no samples.
    write("recording_5000.wav", localenginetest::wavBytes(0));
    write("notes.txt", "not ours");

    // recording_5000 carries the largest number but has no samples, so recording_1000 is the one
    // kept.
    EXPECT_EQ(leftover_recordings::keepNewest(dir.path()), dir.filePath("recording_1000.wav"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"notes.txt", "recording_1000.wav"}));

    QTemporaryDir empty;
    EXPECT_EQ(leftover_recordings::keepNewest(empty.path()), std::nullopt);
}
