#include "platform/engine.h"
#include "platform/exception.h"
#include "platform/multi_window.h"
#include "platform/platform_exception.h"
#include "platform/window_control_widget.h"
#include "support/coro.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// The extra window's answer to "whoAreYou", and its relay of "askMain" to the
// main window's handler: proves calls in both directions between engines.
QCoro::Task<Value> serveTestChannel(MultiWindow *facility, qint64 ownId, MethodCall call)
{
    if (call.method == QLatin1String("whoAreYou"))
        co_return ValueMap{{"id", ownId}, {"got", call.arguments}};
    if (call.method == QLatin1String("askMain")) {
        auto pending = facility->invokeMethod(MultiWindow::mainWindowId, "app/main_handler", "hello", call.arguments);
        co_return co_await pending;
    }
    throw NotImplementedException(call.method);
}

QCoro::Task<Value> serveMainHandler(MethodCall call)
{
    co_return ValueMap{{"main", true}, {"method", call.method}, {"got", call.arguments}};
}

class MultiWindowTest : public ::testing::Test
{
protected:
    MultiWindowTest()
    {
        mainEngine.messenger()->setHandler("app/main_handler", [](MethodCall call) { return serveMainHandler(call); });
        facility.setMainEngine(&mainEngine);
        QObject::connect(&facility, &MultiWindow::engineCreated, [this](Engine *engine) {
            events.append(QStringLiteral("engineCreated %1").arg(engine->id()));
        });
    }

    void entry(Engine &engine, const QStringList &arguments)
    {
        events.append(QStringLiteral("entry %1").arg(engine.id()));
        entryArguments.append(arguments);
        if (arguments.value(2) == QLatin1String("{\"window\":\"Windows.broken\"}"))
            throw Exception(QStringLiteral("Window name \"Windows.broken\" not found"));
        engine.setWindow(new QWidget);
        MultiWindow *self = &facility;
        const qint64 id = engine.id();
        engine.messenger()->setHandler("test/window", [self, id](MethodCall call) {
            return serveTestChannel(self, id, std::move(call));
        });
    }

    Engine mainEngine{MultiWindow::mainWindowId, {}};
    MultiWindow facility{[this](Engine &engine, const QStringList &arguments) { entry(engine, arguments); }};
    QStringList events;
    QList<QStringList> entryArguments;
};

TEST_F(MultiWindowTest, StartsEachExtraWindowHiddenWithItsArguments)
{
    const QString pickerArgument = QStringLiteral("{\"window\":\"Windows.modePicker\"}");
    const qint64 picker = runTask(facility.createWindow(pickerArgument));
    const qint64 welcome = runTask(facility.createWindow(QString()));

    EXPECT_NE(picker, MultiWindow::mainWindowId);
    EXPECT_NE(picker, welcome);
    ASSERT_EQ(entryArguments.size(), 2);
    EXPECT_EQ(entryArguments[0], (QStringList{"multi_window", QString::number(picker), pickerArgument}));
    EXPECT_EQ(entryArguments[1], (QStringList{"multi_window", QString::number(welcome), QString()}));
    // Plug-ins are registered before the app entry runs.
    EXPECT_EQ(events.mid(0, 2), (QStringList{QStringLiteral("engineCreated %1").arg(picker),
                                             QStringLiteral("entry %1").arg(picker)}));

    Engine *pickerEngine = facility.engine(picker);
    ASSERT_NE(pickerEngine, nullptr);
    ASSERT_NE(pickerEngine->window(), nullptr);
    EXPECT_FALSE(pickerEngine->window()->isVisible());
    EXPECT_EQ(facility.extraWindowIds(), (QList<qint64>{picker, welcome}));

    const CurrentWindow current = facility.currentWindow(*pickerEngine);
    EXPECT_EQ(current.id, picker);
    EXPECT_EQ(current.argument, pickerArgument);
    EXPECT_EQ(facility.currentWindow(mainEngine).id, MultiWindow::mainWindowId);
    EXPECT_EQ(facility.currentWindow(mainEngine).argument, QString());

    Engine stranger(picker, {});
    EXPECT_THROW(facility.currentWindow(stranger), PlatformException);
}

TEST_F(MultiWindowTest, CallsGoBothWaysBetweenWindows)
{
    const qint64 id = runTask(facility.createWindow("{}"));

    const ValueMap fromExtra = runTask(facility.invokeMethod(id, "test/window", "whoAreYou", ValueMap{{"n", 1}})).toMap();
    EXPECT_EQ(fromExtra.value("id"), Value(id));
    EXPECT_EQ(fromExtra.value("got").toMap().value("n"), Value(qint64(1)));

    const ValueMap relayed = runTask(facility.invokeMethod(id, "test/window", "askMain", ValueList{"x"})).toMap();
    EXPECT_EQ(relayed.value("main"), Value(true));
    EXPECT_EQ(relayed.value("method"), Value("hello"));
    EXPECT_EQ(relayed.value("got"), Value(ValueList{"x"}));
}

TEST_F(MultiWindowTest, AnEngineThatDoesNotServeAChannelAnswersMissingPlugin)
{
    const qint64 id = runTask(facility.createWindow("{}"));
    EXPECT_THROW(runTask(facility.invokeMethod(id, "global_hotkey_listener", "startListening")), MissingPluginException);
    EXPECT_THROW(runTask(facility.invokeMethod(MultiWindow::mainWindowId, "test/window", "whoAreYou")),
                 MissingPluginException);
    EXPECT_THROW(runTask(facility.invokeMethod(id, "test/window", "unknown")), NotImplementedException);
}

TEST_F(MultiWindowTest, ClosingAWindowEndsItsEngine)
{
    const qint64 id = runTask(facility.createWindow("{}"));
    QPointer<Engine> engine = facility.engine(id);
    QPointer<QWidget> window = engine->window();
    QSignalSpy closed(&facility, &MultiWindow::windowClosed);

    facility.closeWindow(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.value(0).value(0).toLongLong(), id);
    EXPECT_TRUE(engine.isNull());
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(facility.engine(id), nullptr);
    EXPECT_TRUE(facility.extraWindowIds().isEmpty());
    try {
        runTask(facility.invokeMethod(id, "test/window", "whoAreYou"));
        ADD_FAILURE() << "a closed window answered";
    } catch (const PlatformException &error) {
        EXPECT_EQ(error.code, "window_not_found");
    }
    EXPECT_NO_THROW(facility.closeWindow(id));
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(MultiWindowTest, AWindowTheUserClosesEndsItsEngineUnlessCloseIsPrevented)
{
    const qint64 kept = runTask(facility.createWindow("{}"));
    const qint64 ended = runTask(facility.createWindow("{}"));
    QWidget *keptWindow = facility.engine(kept)->window();
    WidgetWindowControl::of(keptWindow)->setPreventClose(true);
    keptWindow->show();
    facility.engine(ended)->window()->show();

    EXPECT_FALSE(keptWindow->close());
    EXPECT_TRUE(facility.engine(ended)->window()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(facility.extraWindowIds(), QList<qint64>{kept});
    EXPECT_TRUE(keptWindow->isVisible());
}

TEST_F(MultiWindowTest, AnEntryThatFailsLeavesNoWindow)
{
    EXPECT_THROW(runTask(facility.createWindow("{\"window\":\"Windows.broken\"}")), Exception);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(facility.extraWindowIds().isEmpty());
}

TEST_F(MultiWindowTest, TheSharedFacilityIsTheOneTheHostInstalled)
{
    MultiWindow::setInstance(&facility);
    EXPECT_EQ(&MultiWindow::instance(), &facility);
    MultiWindow::setInstance(nullptr);
    EXPECT_THROW(MultiWindow::instance(), Exception);
}

}
