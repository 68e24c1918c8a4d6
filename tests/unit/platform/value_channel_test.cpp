/*
 * Checks value conversion and method channels. toCodecValue and fromJson store whole numbers as
 * LongLong and floats as Double, and reject types the codec does not hold. A channel call answers
 * with the handler's value or throws a typed error: PlatformException with its code, message and
 * details, NotImplementedException, or MissingPluginException when no handler on that messenger
 * serves the name. Two engines each serve channels on their own messenger.
 */
#include "platform/engine.h"
#include "platform/method_channel.h"
#include "platform/platform_exception.h"
#include "platform/value.h"
#include "support/coro.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <gtest/gtest.h>

using namespace platform;

TEST(CodecValue, KeepsIntsAndDoublesApart)
{
    // int becomes LongLong, the float 1.5f widens to Double, and QStringList becomes QVariantList.
    const Value converted = toCodecValue(QVariantMap{{"i", 3}, {"d", 3.0}, {"f", 1.5f}, {"l", QStringList{"a"}}});
    const auto map = converted.toMap();
    EXPECT_EQ(map["i"].typeId(), QMetaType::LongLong);
    EXPECT_EQ(map["d"].typeId(), QMetaType::Double);
    EXPECT_EQ(map["f"].typeId(), QMetaType::Double);
    EXPECT_EQ(map["l"].typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(isCodecValue(converted));
    // A QSize is not a codec value. Nested in a list, it makes toCodecValue throw invalid_argument
    // rather than be dropped.
    EXPECT_FALSE(isCodecValue(QVariant::fromValue(QSize(1, 2))));
    EXPECT_THROW(toCodecValue(QVariantList{QVariant::fromValue(QSize(1, 2))}), std::invalid_argument);

    // The JSON number 2 comes back as LongLong and 2.5 as Double, and toJson rebuilds the same
    // object, null included.
    const auto json = QJsonDocument::fromJson(R"({"a": 2, "b": 2.5, "c": [true, null]})").object();
    const auto fromDoc = fromJson(json).toMap();
    EXPECT_EQ(fromDoc["a"].typeId(), QMetaType::LongLong);
    EXPECT_EQ(fromDoc["b"].typeId(), QMetaType::Double);
    EXPECT_EQ(toJson(fromDoc), QJsonValue(json));
}

TEST(MethodChannel, AnswersValueErrorNotImplementedAndMissingPlugin)
{
    Engine engine(0, {});
    MethodChannel server(QStringLiteral("test/channel"), engine.messenger());
    // echo returns the arguments, fail throws a PlatformException whose details are 7, and any
    // other method throws NotImplementedException.
    server.setMethodCallHandler([](MethodCall call) -> QCoro::Task<Value> {
        if (call.method == "echo")
            co_return call.arguments;
        if (call.method == "fail")
            throw PlatformException(QStringLiteral("INVALID_ARGS"), QStringLiteral("bad"), Value(qint64(7)));
        throw NotImplementedException(call.method);
    });

    MethodChannel client(QStringLiteral("test/channel"), engine.messenger());
    // The int 5 in the arguments arrives as LongLong after the round trip.
    const Value answer = runTask(client.invokeMethod(QStringLiteral("echo"), QVariantMap{{"n", 5}}));
    EXPECT_EQ(answer.toMap()["n"].typeId(), QMetaType::LongLong);

    try {
        runTask(client.invokeMethod(QStringLiteral("fail")));
        // Reached only when no exception was thrown.
        FAIL() << "expected an error answer";
    } catch (const PlatformException &e) {
        EXPECT_EQ(e.code, "INVALID_ARGS");
        EXPECT_EQ(e.message, "bad");
        EXPECT_EQ(e.details.toLongLong(), 7);
    }
    EXPECT_THROW(runTask(client.invokeMethod(QStringLiteral("nope"))), NotImplementedException);

    // No handler is set for this name on the messenger, so the call throws MissingPluginException.
    MethodChannel nobody(QStringLiteral("test/none"), engine.messenger());
    EXPECT_THROW(runTask(nobody.invokeMethod(QStringLiteral("echo"))), MissingPluginException);
}

TEST(MethodChannel, CallsBetweenTwoEnginesInBothDirections)
{
    Engine main(0, {});
    Engine extra(1, {"multi_window", "1", "{}"});
    // Each side serves a channel on its own messenger and calls the other's.
    MethodChannel mainServer(QStringLiteral("app/main_handler"), main.messenger());
    mainServer.setMethodCallHandler([](MethodCall call) -> QCoro::Task<Value> {
        co_return QStringLiteral("main:") + call.method;
    });
    MethodChannel extraServer(QStringLiteral("picker"), extra.messenger());
    extraServer.setMethodCallHandler([](MethodCall call) -> QCoro::Task<Value> {
        co_return QStringLiteral("extra:") + call.method;
    });

    // A new client on main's messenger reaches mainServer, which answers "main:" followed by the
    // method name.
    EXPECT_EQ(runTask(MethodChannel(QStringLiteral("app/main_handler"), main.messenger())
                          .invokeMethod(QStringLiteral("pickerReady")))
                  .toString(),
              "main:pickerReady");
    EXPECT_EQ(runTask(MethodChannel(QStringLiteral("picker"), extra.messenger())
                          .invokeMethod(QStringLiteral("showPicker")))
                  .toString(),
              "extra:showPicker");
    // A channel served on one engine is missing on the other.
    EXPECT_THROW(runTask(MethodChannel(QStringLiteral("picker"), main.messenger())
                             .invokeMethod(QStringLiteral("showPicker"))),
                 MissingPluginException);
}
