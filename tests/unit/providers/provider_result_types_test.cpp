/*
 * Tests the user-facing and debug text of connection-test results, transcription results and
 * provider exceptions, and the byte layout of the short audio clip that TranscriptionProvider
 * supplies for tests. Case tables map each input to its exact expected string, and the clip's
 * header fields are read back as little-endian integers.
 */
#include "app/transcription/providers/connection_test_result.h"
#include "app/transcription/providers/transcription_provider.h"
#include "app/transcription/providers/transcription_provider_exception.h"
#include "app/transcription/providers/transcription_provider_result.h"

#include <QtEndian>
#include <gtest/gtest.h>

TEST(ConnectionTestResult, DisplayErrorFollowsTheStatusBeforeTheText)
{
    // The table shows the order of choice: success gives an empty message; 401, 403, 404 and 429
    // give fixed messages whatever the text; 500, 502 and 503 give a server message with the code;
    // any other code gives "Error N: text", or a generic status line when there is no text; with
    // no code, the text is shown, or "Connection failed" when it is missing or empty.
    struct Case
    {
        ConnectionTestResult result;
        QString shown;
    } cases[] = {
        {ConnectionTestResult::successful(), ""},
        {ConnectionTestResult::failed("Network error: Unable to connect to server"),
         "Network error: Unable to connect to server"},
        {ConnectionTestResult{false, std::nullopt, std::nullopt}, "Connection failed"},
        {ConnectionTestResult::failed("", std::nullopt), "Connection failed"},
        {ConnectionTestResult::failed("bad key", 401), "Authentication failed: Invalid API key"},
        {ConnectionTestResult::failed("nope", 403), "Access denied: Check API key permissions"},
        {ConnectionTestResult::failed("model not found", 404), "Endpoint not found: Check the API URL"},
        {ConnectionTestResult::failed("slow down", 429), "Rate limit exceeded: Try again later"},
        {ConnectionTestResult::failed("x", 500), "Server error (500): Service temporarily unavailable"},
        {ConnectionTestResult::failed("x", 502), "Server error (502): Service temporarily unavailable"},
        {ConnectionTestResult::failed("x", 503), "Server error (503): Service temporarily unavailable"},
        {ConnectionTestResult{false, 418, std::nullopt}, "Request failed with status 418"},
        {ConnectionTestResult::failed("I'm a teapot", 418), "Error 418: I'm a teapot"},
        {ConnectionTestResult::failed("Gateway Timeout", 504), "Error 504: Gateway Timeout"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result.displayError(), c.shown) << c.result.toString().toStdString();
}

TEST(ConnectionTestResult, TextForm)
{
    // A success shows only its flag; a failure always shows statusCode and error, printing null
    // for unset values.
    EXPECT_EQ(ConnectionTestResult::successful().toString(), "ConnectionTestResult(success: true)");
    EXPECT_EQ(ConnectionTestResult::failed("Invalid model", 400).toString(),
              "ConnectionTestResult(success: false, statusCode: 400, error: "
              "Invalid model)");
    EXPECT_EQ((ConnectionTestResult{false, std::nullopt, std::nullopt}).toString(),
              "ConnectionTestResult(success: false, statusCode: null, error: null)");
}

TEST(TranscriptionProviderResult, TextFormCutsLongTextsAtFifty)
{
    // Exactly 50 characters are kept whole; 60 are cut to the first 50 followed by "...".
    const QString fifty(50, QLatin1Char('a'));
    EXPECT_EQ((TranscriptionProviderResult{fifty, "de"}).toString(),
              "TranscriptionProviderResult(text: " + fifty + ", language: de)");
    EXPECT_EQ((TranscriptionProviderResult{fifty + QString(10, QLatin1Char('b')), std::nullopt}).toString(),
              "TranscriptionProviderResult(text: " + fifty + "..., language: null)");
    // A character outside the basic plane is never split in half.
    const QString emoji = QString(49, QLatin1Char('a')) + QString::fromUtf8("😀") + "tail";
    // After 49 letters the emoji takes UTF-16 units 50 and 51, so a cut at 50 units would split
    // its surrogate pair; the cut falls back to 49 units instead.
    EXPECT_EQ((TranscriptionProviderResult{emoji, std::nullopt}).toString(),
              "TranscriptionProviderResult(text: " + QString(49, QLatin1Char('a')) + "..., language: null)");
}

TEST(TranscriptionProviderException, TextFormHasStatusOnlyWhenSet)
{
    // statusCode is printed only when set, while providerId is printed even without it;
    // ProviderConfigurationException shows only its message.
    EXPECT_EQ(TranscriptionProviderException("Rate limit exceeded. Please try again later.", 429, "17").text(),
              "TranscriptionProviderException: Rate limit exceeded. Please try "
              "again later., statusCode: 429, "
              "providerId: 17");
    EXPECT_EQ(TranscriptionProviderException("Network error: refused", std::nullopt, "17").text(),
              "TranscriptionProviderException: Network error: refused, providerId: 17");
    EXPECT_EQ(ProviderConfigurationException("No API key").text(), "ProviderConfigurationException: No API key");
}

TEST(TranscriptionProvider, TestClipIsAMinimalPcmWave)
{
    const QByteArray clip = TranscriptionProvider::testClip();
    // 46 bytes is the 44-byte WAV header plus one 16-bit sample.
    ASSERT_EQ(clip.size(), 46);
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(clip.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(clip.constData() + at); };
    EXPECT_EQ(clip.mid(0, 4), "RIFF");
    // The RIFF size counts everything after its own 8 bytes of id and size: 46 - 8 = 38.
    EXPECT_EQ(u32(4), 38u);
    EXPECT_EQ(clip.mid(8, 8), "WAVEfmt ");
    // The fmt chunk is 16 bytes long and declares PCM format 1 with one channel.
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1);
    EXPECT_EQ(u16(22), 1);
    EXPECT_EQ(u32(24), 16000u);
    // Byte rate is 16000 samples per second × 2 bytes per frame = 32000, with a block align of 2
    // and 16 bits per sample.
    EXPECT_EQ(u32(28), 32000u);
    EXPECT_EQ(u16(32), 2);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(clip.mid(36, 4), "data");
    // The data chunk holds 2 bytes, a single sample of value 0.
    EXPECT_EQ(u32(40), 2u);
    EXPECT_EQ(u16(44), 0);
}
