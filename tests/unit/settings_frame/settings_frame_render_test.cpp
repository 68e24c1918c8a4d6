#include "app/settings/home_page.h"
#include "app/settings/home_page_state.h"
#include "app/settings/settings_page.h"
#include "app/settings/settings_rail.h"
#include "support/main_handler_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

// Draws the view at the settings size and at a narrow width; every rail label
// fits its button. With MURMELO_SCREENS_DIR set, the pictures are kept there.
TEST(SettingsFrameRender, RailLabelsFitAtTheSettingsSizeAndTheNarrowRail)
{
    testsupport::MainHandlerFixture main;
    const std::pair<QSize, const char *> sizes[] = {{{900, 700}, "settings_home_900x700.png"},
                                                    {{700, 700}, "settings_home_narrow_700x700.png"}};
    for (const auto &[size, file] : sizes) {
        SettingsPage view([] {}, [] {});
        view.resize(size);
        view.show();
        // Loaded again here so the picture shows the guide rather than the spinner.
        runTask(static_cast<HomePage *>(view.page(0))->state().loadSettings());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QImage picture = view.grab().toImage();
        // The version wraps in the narrow rail, but no word of it is cut.
        for (QLabel *label : view.rail().findChildren<QLabel *>()) {
            for (const QString &word : label->text().split(' '))
                EXPECT_LE(label->fontMetrics().horizontalAdvance(word), label->width()) << word.toStdString();
        }
        for (QToolButton *button : view.rail().findChildren<QToolButton *>()) {
            if (button->toolButtonStyle() == Qt::ToolButtonIconOnly)
                continue;
            const int needed = button->fontMetrics().horizontalAdvance(button->text()) + button->iconSize().width();
            EXPECT_LE(needed, button->width()) << button->text().toStdString();
        }
        const QString keep = qEnvironmentVariable("MURMELO_SCREENS_DIR");
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            EXPECT_TRUE(picture.save(QDir(keep).filePath(QString::fromLatin1(file))));
        }
    }
}
