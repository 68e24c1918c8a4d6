/*
 * Tests the JSON and text forms of Provider and ProviderModel records, the ProviderTimestamp
 * parser and writer, and the predefined model table. Round-trip tests first check that every field
 * differs from a default-made record, so a field lost by toJson or fromJson shows up as an
 * inequality. Expected JSON is compared as exact text, which pins key order, escaping and
 * timestamp layout. Timestamps are built in local time on one fixed day, and zoned inputs are
 * compared after conversion to local time.
 */
#include "app/transcription/providers/provider.h"
#include "app/transcription/providers/provider_json.h"
#include "app/transcription/providers/provider_model.h"
#include "app/transcription/providers/provider_predefined_models.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Fixing the day leaves only the time parts to vary in the expected ISO strings.
QDateTime localTime(int h, int m, int s, int ms)
{
    return QDateTime(QDate(2025, 3, 7), QTime(h, m, s, ms), Qt::LocalTime);
}

// The name holds escaped quotes and a non-ASCII letter to check escaping and UTF-8 output, and
// updatedAt has six fractional digits so the extra microseconds must survive a round trip.
Provider everyFieldSet()
{
    Provider provider;
    provider.id = "1741339200123";
    provider.name = "Team \"Whisper\" ü";
    provider.category = ProviderCategory::processing;
    provider.type = ProviderType::deepgram;
    provider.endpoint = "https://dg.example.test/v1";
    provider.isBuiltIn = true;
    provider.mipOptOut = true;
    provider.createdAt = ProviderTimestamp::parse("2025-03-07T09:15:30.125");
    provider.updatedAt = ProviderTimestamp::parse("2025-03-08T10:00:00.000250");
    return provider;
}

// Text that is not valid JSON, or not an object, gives an empty object here rather than an error.
QJsonObject objectOf(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

}

TEST(ProviderRecord, RoundTripsEveryFieldAndWritesKeysInFieldOrder)
{
    const Provider original = everyFieldSet();
    // Guard: every field differs from a default-made provider.
    const Provider blank;
    ASSERT_NE(original.id, blank.id);
    ASSERT_NE(original.name, blank.name);
    ASSERT_NE(original.category, blank.category);
    ASSERT_NE(original.type, blank.type);
    ASSERT_NE(original.endpoint, blank.endpoint);
    ASSERT_NE(original.isBuiltIn, blank.isBuiltIn);
    ASSERT_NE(original.mipOptOut, blank.mipOptOut);
    ASSERT_FALSE(original.createdAt == blank.createdAt);
    ASSERT_FALSE(original.updatedAt == blank.updatedAt);

    const QByteArray text = original.toJson();
    EXPECT_EQ(QString::fromUtf8(text),
              QString::fromUtf8(
                  R"({"id":"1741339200123","name":"Team \"Whisper\" ü","category":"processing","type":"deepgram",)"
                  R"("endpoint":"https://dg.example.test/v1","isBuiltIn":true,"mipOptOut":true,)"
                  R"("createdAt":"2025-03-07T09:15:30.125","updatedAt":"2025-03-08T10:00:00.000250"})"));
    EXPECT_EQ(Provider::fromJson(objectOf(text)), original);
}

TEST(ProviderRecord, WithoutEndpointOmitsTheKeyAndMissingFlagsReadFalse)
{
    Provider provider = everyFieldSet();
    provider.endpoint.reset();
    // An unset endpoint is left out of the output entirely rather than written as null.
    const QJsonObject written = objectOf(provider.toJson());
    EXPECT_FALSE(written.contains("endpoint"));

    // For these keys absence and null are tolerated: a missing or null flag reads as false and a
    // null endpoint reads as unset, unlike the null type rejected in the next test.
    QJsonObject legacy = written;
    legacy.remove("isBuiltIn");
    legacy.insert("mipOptOut", QJsonValue::Null);
    legacy.insert("endpoint", QJsonValue::Null);
    const Provider read = Provider::fromJson(legacy);
    EXPECT_FALSE(read.isBuiltIn);
    EXPECT_FALSE(read.mipOptOut);
    EXPECT_FALSE(read.endpoint.has_value());
}

TEST(ProviderRecord, RejectsMissingOrMistypedValues)
{
    const QJsonObject good = objectOf(everyFieldSet().toJson());
    struct Case
    {
        const char *key;
        QJsonValue value;  // Undefined: the key is removed
    } cases[] = {
        {"id", QJsonValue::Undefined}, {"name", 5},
        {"category", "other"},         {"type", "whisper"},
        {"type", QJsonValue::Null},    {"endpoint", 3},
        {"isBuiltIn", "true"},         {"mipOptOut", 1},
        {"createdAt", "yesterday"},    {"updatedAt", QJsonValue::Undefined},
    };
    // Each case changes one key in a copy of a valid record: a required key removed, a value of
    // the wrong JSON type, an enum name that is not known, or a timestamp that does not parse;
    // each must throw.
    for (const Case &c : cases) {
        QJsonObject broken = good;
        if (c.value.isUndefined())
            broken.remove(c.key);
        else
            broken.insert(c.key, c.value);
        // Streaming the key names the failing case in the test output.
        EXPECT_THROW(Provider::fromJson(broken), Exception) << c.key;
    }
}

TEST(ProviderRecord, TextFormNamesTheDefaultBaseWhenNoEndpoint)
{
    Provider provider = everyFieldSet();
    // Enum values carry a "ProviderType." prefix; with no endpoint the text shows the type's
    // default base URL, which is empty for custom.
    EXPECT_EQ(provider.toString(), "Provider(id: 1741339200123, name: Team "
                                   "\"Whisper\" ü, type: ProviderType.deepgram, "
                                   "endpoint: https://dg.example.test/v1)");
    provider.endpoint.reset();
    EXPECT_EQ(provider.toString(), "Provider(id: 1741339200123, name: Team "
                                   "\"Whisper\" ü, type: ProviderType.deepgram, "
                                   "endpoint: " +
                                       defaultBaseUrl(ProviderType::deepgram) + ")");
    EXPECT_EQ(defaultBaseUrl(ProviderType::deepgram), "https://api.deepgram.com/v1");
    EXPECT_EQ(defaultBaseUrl(ProviderType::custom), "");
    EXPECT_EQ(toString(ProviderCategory::transcription), "ProviderCategory.transcription");
}

TEST(ProviderModelRecord, RoundTripsEveryFieldInOrder)
{
    ProviderModel model;
    model.id = "1741339200123_1741339200456";
    model.providerId = "1741339200123";
    model.name = "Nova";
    model.modelId = "nova-3";
    // Built from 23:59:58 and 7 ms, it is written as ".007", so milliseconds are zero-padded to
    // three digits.
    model.createdAt = ProviderTimestamp::fromDateTime(localTime(23, 59, 58, 7));
    const ProviderModel blank;
    ASSERT_NE(model.id, blank.id);
    ASSERT_NE(model.providerId, blank.providerId);
    ASSERT_NE(model.name, blank.name);
    ASSERT_NE(model.modelId, blank.modelId);
    ASSERT_FALSE(model.createdAt == blank.createdAt);

    const QByteArray text = model.toJson();
    EXPECT_EQ(text, R"({"id":"1741339200123_1741339200456","providerId":"1741339200123","name":"Nova",)"
                    R"("modelId":"nova-3","createdAt":"2025-03-07T23:59:58.007"})");
    EXPECT_EQ(ProviderModel::fromJson(objectOf(text)), model);
    // The text form leaves out createdAt.
    EXPECT_EQ(model.toString(), "ProviderModel(id: 1741339200123_1741339200456, providerId: "
                                "1741339200123, name: Nova, modelId: nova-3)");

    QJsonObject broken = objectOf(text);
    // A null modelId throws the narrower JsonTypeException.
    broken.insert("modelId", QJsonValue::Null);
    EXPECT_THROW(ProviderModel::fromJson(broken), JsonTypeException);
}

TEST(ProviderTimestamp, WritesMillisecondsAndMicrosecondsOnlyWhenSet)
{
    // Milliseconds are always written, even when zero; three more digits follow only when
    // microseconds beyond the milliseconds are set, so ".120" stays short and ".120001" keeps six
    // digits.
    EXPECT_EQ(ProviderTimestamp::fromDateTime(localTime(9, 5, 3, 0)).toIsoString(), "2025-03-07T09:05:03.000");
    EXPECT_EQ(ProviderTimestamp::parse("2025-03-07T09:05:03.120").toIsoString(), "2025-03-07T09:05:03.120");
    EXPECT_EQ(ProviderTimestamp::parse("2025-03-07T09:05:03.120001").toIsoString(), "2025-03-07T09:05:03.120001");
    // ".000900" splits into 0 ms plus 900 extra microseconds.
    EXPECT_EQ(ProviderTimestamp::parse("2025-03-07T09:05:03.000900").extraMicroseconds(), 900);
}

TEST(ProviderTimestamp, ReadsTheFormsOfTheMatchingParser)
{
    struct Case
    {
        const char *text;
        const char *written;
    } cases[] = {
        {"2025-03-07", "2025-03-07T00:00:00.000"},
        {"2025-03-07 09:05", "2025-03-07T09:05:00.000"},
        {"2025-03-07T09:05:03", "2025-03-07T09:05:03.000"},
        {"2025-03-07T09:05:03.5", "2025-03-07T09:05:03.500"},
        {"2025-03-07T09:05:03.1234567", "2025-03-07T09:05:03.123456"},
        {"20250307T090503", "2025-03-07T09:05:03.000"},
    };
    // A date alone means midnight, a space may replace the T and seconds may be missing, one
    // fractional digit ".5" means 500 ms, a seventh digit is dropped rather than rounded, and the
    // compact form without separators is read too.
    for (const Case &c : cases)
        EXPECT_EQ(ProviderTimestamp::parse(c.text).toIsoString(), c.written) << c.text;

    const QDateTime utc(QDate(2025, 3, 7), QTime(9, 5, 3), Qt::UTC);
    // Zone suffixes are converted to local time: 11:05:03 at +02:00 is the same instant as
    // 09:05:03 UTC.
    EXPECT_EQ(ProviderTimestamp::parse("2025-03-07T09:05:03Z").dateTime(), utc.toLocalTime());
    EXPECT_EQ(ProviderTimestamp::parse("2025-03-07T11:05:03+02:00").dateTime(), utc.toLocalTime());

    // An unknown word, an out-of-range month, day or hour, and a day-first dotted layout all throw
    // FormatException.
    for (const char *bad : {"", "yesterday", "2025-13-01", "2025-02-30T10:00:00", "2025-03-07T25:00:00", "07.03.2025"})
        EXPECT_THROW(ProviderTimestamp::parse(bad), FormatException) << bad;
}

// Found by fuzzing: a stored time at the edge of the four-digit years, whose
// zone moves it into year 10000 in local time, must read the same once rewritten.
TEST(ProviderTimestamp, WhatReadsReadsTheSameAfterARewrite)
{
    // At -14:00 the last second of year 9999 falls in year 10000 in every local zone, and at
    // -05:00 it can; the written form of such a time must parse back to the same value, and the
    // last case checks the microseconds as well.
    for (const char *text : {"9999-12-31T23:00:00-05:00", "9999-12-31T23:59:59.999999-14:00",
                             "+010000-01-01T04:00:00.000", "2025-03-07T09:05:03.000250"}) {
        SCOPED_TRACE(text);
        const ProviderTimestamp read = ProviderTimestamp::parse(text);
        const QString written = read.toIsoString();
        ProviderTimestamp reread;
        // ASSERT stops this iteration when the rewrite cannot be parsed, so the comparison below
        // never runs on an unset value.
        ASSERT_NO_THROW(reread = ProviderTimestamp::parse(written)) << written.toStdString();
        EXPECT_EQ(reread, read) << written.toStdString();
    }
    // A time in year 10000 is written in the signed six-digit year form and read back from it.
    EXPECT_EQ(ProviderTimestamp::parse("+010000-01-01T04:00:00.000").toIsoString(), "+010000-01-01T04:00:00.000");
}

TEST(PredefinedModels, FollowTheTablePerType)
{
    // Entries keep the table's order: deepgram lists exactly two, openai three, mistral starts
    // with its own model, and custom has none, which hasPredefinedModels reports as false.
    const QList<PredefinedModel> deepgram = getPredefinedModels(ProviderType::deepgram);
    ASSERT_EQ(deepgram.size(), 2);
    EXPECT_EQ(deepgram[0].modelId, "nova-3");
    EXPECT_EQ(deepgram[1].modelId, "nova-2");
    EXPECT_EQ(getPredefinedModels(ProviderType::openai).size(), 3);
    EXPECT_EQ(getPredefinedModels(ProviderType::openai)[1].name, "GPT-4o Transcribe");
    EXPECT_EQ(getPredefinedModels(ProviderType::mistral)[0].modelId, "voxtral-small-latest");
    EXPECT_TRUE(getPredefinedModels(ProviderType::custom).isEmpty());
    EXPECT_FALSE(hasPredefinedModels(ProviderType::custom));
    EXPECT_TRUE(hasPredefinedModels(ProviderType::mistral));

    // A documentation link exists only for a type and topic pair in the table; the same topic for
    // openai, or another topic for deepgram, gives none.
    EXPECT_TRUE(getProviderDocUrl(ProviderType::deepgram, "mip").has_value());
    EXPECT_FALSE(getProviderDocUrl(ProviderType::openai, "mip").has_value());
    EXPECT_FALSE(getProviderDocUrl(ProviderType::deepgram, "other").has_value());
}
