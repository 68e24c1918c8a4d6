/*
 * Tests the JSON form of Mode. It checks the exact bytes and key order written by toJsonText and
 * reading lists back with listFromJsonText. It also covers the legacy "whisperModel" key, null
 * optional values, rejection of malformed stored text, and equality by id. The expected strings
 * are literal UTF-8 bytes with JSON escapes, so any change to escaping, key order or which
 * optional keys are written shows up as a byte difference.
 */
#include "app/modes/mode.h"
#include "app/modes/mode_storage.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

namespace {

// Sets all eight fields to values that differ from the default mode. The name and prompt hold a
// quote, a backslash, a newline, a tab, the control character U+0001 and a character outside the
// Basic Multilingual Plane, so both escaping and UTF-8 encoding are exercised.
Mode everyFieldSet()
{
    return Mode{QStringLiteral("mode_x"),
                QStringLiteral("Caf\u00e9 \"Q\" \\ \u2192 \U0001F600\n"),
                QStringLiteral("local"),
                QStringLiteral("de"),
                QStringLiteral("en"),
                QStringLiteral("Fix\tpunctuation\u0001"),
                QStringLiteral("pro"),
                QStringLiteral("pm_1")};
}

}

TEST(ModeJson, EveryFieldRoundTripsByteForByteInFieldOrder)
{
    const Mode mode = everyFieldSet();
    const Mode &base = ModeStorage::defaultMode();
    // Guard: a field equal to the default would hide a field that is not written.
    ASSERT_NE(mode.id, base.id);
    ASSERT_NE(mode.name, base.name);
    ASSERT_NE(mode.transcriptionMode, base.transcriptionMode);
    ASSERT_NE(mode.inputLanguage, base.inputLanguage);
    ASSERT_NE(mode.outputLanguage, base.outputLanguage);
    ASSERT_NE(mode.prompt, base.prompt);
    ASSERT_NE(mode.localModel, base.localModel);
    ASSERT_NE(mode.providerModelId, base.providerModelId);

    const QByteArray expected =
        "{\"id\":\"mode_x\",\"name\":\"Caf\xc3\xa9 \\\"Q\\\" \\\\ \xe2\x86\x92 \xf0\x9f\x98\x80\\n\","
        "\"transcriptionMode\":\"local\",\"inputLanguage\":\"de\",\"outputLanguage\":\"en\","
        "\"prompt\":\"Fix\\tpunctuation\\u0001\",\"localModel\":\"pro\",\"providerModelId\":\"pm_1\"}";
    EXPECT_EQ(mode.toJsonText(), expected);

    // The object is wrapped in brackets because listFromJsonText reads only arrays; a bare object
    // is rejected (the "{}" case in InvalidStoredTextFails).
    const QList<Mode> back = Mode::listFromJsonText('[' + expected + ']');
    ASSERT_EQ(back.size(), 1);
    // Compares the JSON objects rather than the Modes, since Mode equality looks only at the id
    // (see SameModeMeansSameId).
    EXPECT_EQ(back.first().toJson(), mode.toJson());
    EXPECT_EQ(Mode::listToJsonText(back), '[' + expected + ']');
    // The channel form reads back the same.
    EXPECT_EQ(Mode::fromJson(mode.toJson()).toJsonText(), expected);
}

TEST(ModeJson, UnsetOptionalFieldsAreNotWritten)
{
    // The default mode has no local model or provider model id, and those keys are left out
    // entirely rather than written as null, leaving exactly six keys.
    EXPECT_EQ(ModeStorage::defaultMode().toJsonText(),
              QByteArray("{\"id\":\"default\",\"name\":\"Automatic Mode\",\"transcriptionMode\":\"cloud\","
                         "\"inputLanguage\":\"auto\",\"outputLanguage\":\"same\",\"prompt\":\"\"}"));
    EXPECT_EQ(ModeStorage::defaultMode().toJson().size(), 6);
}

TEST(ModeJson, LegacyWhisperModelReadsAsLocalModelAndIsNotWrittenBack)
{
    // Older stored lists name the local model "whisperModel". Reading maps it into localModel, and
    // writing emits only "localModel".
    const QByteArray legacy = R"([{"id":"a","name":"A","transcriptionMode":"local","inputLanguage":"auto",)"
                              R"("outputLanguage":"same","prompt":"","whisperModel":"pro"}])";
    const Mode mode = Mode::listFromJsonText(legacy).first();
    EXPECT_EQ(mode.localModel, QStringLiteral("pro"));
    EXPECT_EQ(mode.toJsonText(), QByteArray(R"({"id":"a","name":"A","transcriptionMode":"local",)"
                                            R"("inputLanguage":"auto","outputLanguage":"same","prompt":"",)"
                                            R"("localModel":"pro"})"));

    // "localModel" wins over the legacy key, and a null one falls back to it.
    const QByteArray both = R"([{"id":"a","name":"A","transcriptionMode":"local","inputLanguage":"auto",)"
                            R"("outputLanguage":"same","prompt":"","localModel":"standard","whisperModel":"pro"},)"
                            R"({"id":"b","name":"B","transcriptionMode":"local","inputLanguage":"auto",)"
                            R"("outputLanguage":"same","prompt":"","localModel":null,"whisperModel":"ultra"}])";
    const QList<Mode> modes = Mode::listFromJsonText(both);
    EXPECT_EQ(modes.at(0).localModel, QStringLiteral("standard"));
    EXPECT_EQ(modes.at(1).localModel, QStringLiteral("ultra"));
}

TEST(ModeJson, NullOptionalValuesReadAsUnset)
{
    const Mode mode = Mode::listFromJsonText(R"([{"id":"a","name":"A","transcriptionMode":"cloud",)"
                                             R"("inputLanguage":"auto","outputLanguage":"same","prompt":"",)"
                                             R"("localModel":null,"providerModelId":null}])")
                          .first();
    EXPECT_FALSE(mode.localModel);
    EXPECT_FALSE(mode.providerModelId);
}

TEST(ModeJson, InvalidStoredTextFails)
{
    // Each text must throw Exception: not JSON, a top-level object, a top-level string, a
    // non-object element, a missing id, a numeric id, a null required string, and wrongly typed
    // optional fields.
    const char *cases[] = {
        "not json",
        "{}",
        "\"text\"",
        "[1]",
        R"([{"name":"A","transcriptionMode":"cloud","inputLanguage":"auto","outputLanguage":"same","prompt":""}])",
        R"([{"id":7,"name":"A","transcriptionMode":"cloud","inputLanguage":"auto","outputLanguage":"same","prompt":""}])",
        R"([{"id":"a","name":"A","transcriptionMode":"cloud","inputLanguage":"auto","outputLanguage":"same","prompt":null}])",
        R"([{"id":"a","name":"A","transcriptionMode":"cloud","inputLanguage":"auto","outputLanguage":"same","prompt":"","localModel":3}])",
        R"([{"id":"a","name":"A","transcriptionMode":"cloud","inputLanguage":"auto","outputLanguage":"same","prompt":"","providerModelId":true}])",
    };
    for (const char *text : cases)
        EXPECT_THROW(Mode::listFromJsonText(text), Exception) << text;
}

TEST(ModeJson, SameModeMeansSameId)
{
    // Renaming keeps the modes equal because only the id is compared; changing the id makes them
    // differ.
    Mode renamed = ModeStorage::defaultMode();
    renamed.name = QStringLiteral("Other");
    EXPECT_EQ(renamed, ModeStorage::defaultMode());
    renamed.id = QStringLiteral("other");
    EXPECT_NE(renamed, ModeStorage::defaultMode());
}
