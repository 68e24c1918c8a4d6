/*
 * Builds the information page as one scrolling column of three cards: contact, the mobile stores
 * with QR codes, and a collapsible changelog. Labels register text functions with
 * setTranslatedText, and the changelog refills itself through followLanguage, so a language switch
 * updates the page without rebuilding it. InformationPageState drives the only changing part:
 * `changed` redraws the copy mark, and `copied` shows a notice. Every link click goes through the
 * state's launchUrl.
 */
#include "app/settings/pages/information_page.h"

#include "app/i18n/current_translations.h"
#include "app/i18n/language_change.h"
#include "app/settings/pages/clickable_row.h"
#include "app/settings/pages/information_page_state.h"
#include "app/settings/pages/page_parts.h"
#include "app/settings/pages/qr_code.h"
#include "app/ui/theme.h"
#include "platform/clock.h"
#include "platform/detached.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each inner list is one group: its first string is a heading, and the rest are the details below
// it.
struct VersionNotes
{
    QString title;
    QList<QStringList> items;
};

// The list is ordered newest first and built from the current translations at each call. Its order
// decides which tile starts expanded.
QList<VersionNotes> changelog()
{
    const auto &log = t.information.changelog;
    return {{log.v121.title(), log.v121.items()}, {log.v120.title(), log.v120.items()},
            {log.v111.title(), log.v111.items()}, {log.v110.title(), log.v110.items()},
            {log.v101.title(), log.v101.items()}, {log.v100.title(), log.v100.items()},
            {log.v040.title(), log.v040.items()}, {log.v030.title(), log.v030.items()},
            {log.v021.title(), log.v021.items()}, {log.v020.title(), log.v020.items()}};
}

QLabel *coloured(const QString &text, const QString &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text stops translated strings from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return label;
}

// Registers the text function so the label follows language changes.
QLabel *coloured(std::function<QString()> text, const QString &color, QWidget *parent)
{
    QLabel *label = coloured(QString(), color, parent);
    setTranslatedText(label, std::move(text));
    return label;
}

QPixmap roundedQrCode(const QString &address)
{
    constexpr int side = 120;
    // Scaling without smoothing keeps the code's modules sharp, and keeping the aspect ratio keeps
    // it square.
    const QImage code = qrCodeImage(address).scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation);
    QPixmap rounded(side, side);
    // The transparent fill keeps the corners outside the rounded clip see-through.
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(0, 0, side, side, 8, 8);
    painter.setClipPath(clip);
    painter.drawImage(0, 0, code);
    return rounded;
}

QWidget *storeColumn(const QString &platformName, const QString &address, std::function<QString()> linkText,
                     QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setAlignment(Qt::AlignHCenter);
    auto *name = new QLabel(platformName, column);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    auto *image = new ClickableRow(column);
    // The fixed size matches the 120-pixel side of the QR code pixmap.
    image->setFixedSize(120, 120);
    auto *imageLayout = new QVBoxLayout(image);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    auto *picture = new QLabel(image);
    picture->setObjectName(platformName + QStringLiteral("QrCode"));
    picture->setPixmap(roundedQrCode(address));
    imageLayout->addWidget(picture);
    layout->addWidget(image, 0, Qt::AlignHCenter);
    auto *link = new ClickableRow(column);
    auto *linkLayout = new QHBoxLayout(link);
    linkLayout->setContentsMargins(0, 0, 0, 0);
    // linkText is called again on each language change, with the arrow prefix kept.
    linkLayout->addWidget(coloured([linkText] { return QStringLiteral("↗ ") + linkText(); }, ThemeColors::purple.name(), link));
    layout->addWidget(link, 0, Qt::AlignHCenter);
    // The picture and the text link both open the same address.
    const auto open = [address] { InformationPageState::launchUrl(address); };
    QObject::connect(image, &ClickableRow::clicked, column, open);
    QObject::connect(link, &ClickableRow::clicked, column, open);
    return column;
}

QWidget *versionTile(const VersionNotes &notes, bool initiallyExpanded, QWidget *parent)
{
    auto *tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("versionTile"));
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new QToolButton(tile);
    header->setObjectName(QStringLiteral("versionHeader"));
    header->setText(notes.title);
    header->setCheckable(true);
    header->setChecked(initiallyExpanded);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The arrow starts matching the initial state, and the toggled handler keeps it in sync.
    header->setArrowType(initiallyExpanded ? Qt::DownArrow : Qt::RightArrow);
    header->setAutoRaise(true);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(header);
    auto *body = new QWidget(tile);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(24, 0, 0, 8);
    for (const QStringList &group : notes.items) {
        // An empty group would have no heading, so it is skipped.
        if (group.isEmpty())
            continue;
        auto *heading = new QLabel(QStringLiteral("• ") + group.first(), body);
        heading->setWordWrap(true);
        heading->setTextFormat(Qt::PlainText);
        QFont font = heading->font();
        font.setWeight(QFont::Medium);
        heading->setFont(font);
        bodyLayout->addWidget(heading);
        // Details start at 1 because index 0 is the heading.
        for (qsizetype index = 1; index < group.size(); ++index) {
            QLabel *detail = page_parts::hint(body);
            detail->setTextFormat(Qt::PlainText);
            detail->setText(group[index]);
            detail->setContentsMargins(12, 0, 0, 0);
            bodyLayout->addWidget(detail);
        }
    }
    body->setVisible(initiallyExpanded);
    layout->addWidget(body);
    QObject::connect(header, &QToolButton::toggled, tile, [header, body](bool open) {
        header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        body->setVisible(open);
    });
    return tile;
}

}

InformationPage::InformationPage(QWidget *parent)
    : QWidget(parent), m_state(new InformationPageState(platform::Clock::system(), this))
{
    setObjectName(QStringLiteral("InformationPage"));
    QVBoxLayout *column = nullptr;
    // scrollColumn returns the scroll area and hands back its inner column through `column`.
    QScrollArea *scroll = page_parts::scrollColumn(this, &column);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    QWidget *inner = scroll->widget();
    QLabel *title = page_parts::title(inner);
    setTranslatedText(title, [] { return t.information.title(); });
    column->addWidget(title);
    column->addWidget(contactCard(inner));
    column->addWidget(mobileCard(inner));
    column->addWidget(changelogCard(inner));
    column->addStretch();

    connect(m_state, &InformationPageState::changed, this, &InformationPage::redraw);
    connect(m_state, &InformationPageState::copied, this,
            [this](const QString &notice) { page_parts::showNotice(this, notice, false, 2000); });
    // Sets the copy mark before any state change. It relies on contactCard having created
    // m_copyMark above.
    redraw();
}

QWidget *InformationPage::contactCard(QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = page_parts::card(parent, &layout);
    QLabel *heading = page_parts::heading(card);
    setTranslatedText(heading, [] { return t.information.contactInfo(); });
    layout->addWidget(heading);
    const QString purple = ThemeColors::purple.name();

    auto *website = new ClickableRow(card);
    website->setObjectName(QStringLiteral("websiteRow"));
    auto *websiteLayout = new QHBoxLayout(website);
    websiteLayout->setContentsMargins(0, 0, 0, 0);
    websiteLayout->addWidget(new QLabel(QStringLiteral("⊕"), website));
    websiteLayout->addWidget(coloured([] { return t.information.website(); }, QStringLiteral("#757575"), website));
    // The domain is not translated, so it is set once.
    websiteLayout->addWidget(coloured(InformationPageState::websiteDomain(), purple, website));
    websiteLayout->addStretch();
    connect(website, &ClickableRow::clicked, this, [] { InformationPageState::launchUrl(InformationPageState::websiteAddress); });
    layout->addWidget(website);

    auto *support = new ClickableRow(card);
    support->setObjectName(QStringLiteral("supportRow"));
    auto *supportLayout = new QHBoxLayout(support);
    supportLayout->setContentsMargins(0, 0, 0, 0);
    supportLayout->addWidget(new QLabel(QStringLiteral("✉"), support));
    supportLayout->addWidget(coloured([] { return t.information.support(); }, QStringLiteral("#757575"), support));
    supportLayout->addWidget(coloured(InformationPageState::supportAddress, purple, support));
    m_copyMark = new QLabel(support);
    supportLayout->addWidget(m_copyMark);
    supportLayout->addStretch();
    connect(support, &ClickableRow::clicked, this, [this] {
        // Each click starts its own detached copy coroutine.
        platform::startDetached(m_state->copyEmailToClipboard(), QStringLiteral("Error copying the support address: "));
    });
    layout->addWidget(support);
    return card;
}

QWidget *InformationPage::mobileCard(QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = page_parts::card(parent, &layout);
    QLabel *heading = page_parts::heading(card);
    setTranslatedText(heading, [] { return QStringLiteral("☎ ") + t.information.tryMobile(); });
    layout->addWidget(heading);
    QLabel *scan = page_parts::hint(card);
    setTranslatedText(scan, [] { return t.information.scanQrCode(); });
    layout->addWidget(scan);
    auto *stores = new QHBoxLayout;
    stores->addStretch();
    stores->addWidget(storeColumn(QStringLiteral("iOS"), InformationPageState::appStoreAddress,
                                [] { return t.information.openAppStore(); }, card));
    stores->addStretch();
    stores->addWidget(storeColumn(QStringLiteral("Android"), InformationPageState::playStoreAddress,
                                [] { return t.information.openPlayStore(); }, card));
    stores->addStretch();
    layout->addLayout(stores);
    return card;
}

QWidget *InformationPage::changelogCard(QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = page_parts::card(parent, &layout);
    QLabel *heading = page_parts::heading(card);
    setTranslatedText(heading, [] { return t.information.changelog.title(); });
    layout->addWidget(heading);
    auto *tiles = new QWidget(card);
    auto *tilesLayout = new QVBoxLayout(tiles);
    tilesLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tiles);
    // The notes' shape differs per language, so a switch makes the tiles again
    // and keeps open the ones that were open.
    const auto fill = [tiles, tilesLayout] {
        // Only direct children are taken, so labels nested inside the tiles are not collected.
        const QList<QWidget *> old = tiles->findChildren<QWidget *>(QStringLiteral("versionTile"), Qt::FindDirectChildrenOnly);
        QList<bool> open;
        for (const QWidget *tile : old)
            open.append(tile->findChild<QToolButton *>(QStringLiteral("versionHeader"))->isChecked());
        // The old tiles are deleted before the new ones are added, so the layout holds only the
        // current language's tiles.
        qDeleteAll(old);
        const QList<VersionNotes> versions = changelog();
        for (int index = 0; index < versions.size(); ++index)
            tilesLayout->addWidget(versionTile(versions[index], open.value(index, index == 0), tiles));
    };
    fill();
    // The refill is tied to `tiles` and reruns on each language switch.
    followLanguage(tiles, fill);
    return card;
}

void InformationPage::redraw()
{
    // A green check shows while the address counts as copied; otherwise a grey copy symbol shows.
    m_copyMark->setText(m_state->emailCopied() ? QStringLiteral("✔") : QStringLiteral("❐"));
    m_copyMark->setStyleSheet(m_state->emailCopied() ? QStringLiteral("color: #43a047;") : QStringLiteral("color: #757575;"));
}
