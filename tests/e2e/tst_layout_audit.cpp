// Every page of the README's demo tour, as the demo's seed shows it, looked at on the three screens
// stations have (1024×768, 1280×800, 1920×1080): one station window, resized, walked widget by
// widget for what an operator would trip over — text cut off, controls too small for a finger,
// widgets on top of each other, anything off the window — and a dialog and a banner over a page,
// which must hide what is under them. With QUILLON_SCREENSHOT_DIR set, each page is saved per size.
#include "e2e_site.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_operator.h"

#include "app/quillon_station_app.h"
#include "core/messaging/amqp_client.h"
#include "core/station/station.h"
#include "ui/shell/app_style.h"
#include "ui/shell/overlay_host.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QList<QSize> kSizes{{1024, 768}, {1280, 800}, {1920, 1080}};
/// A finger's smallest target.
constexpr int kTapHeight = 48;

/// What the audit found on one page at one size, one line per fault.
struct Findings {
    QStringList cut;
    QStringList small;
    QStringList overlapping;
    QStringList outside;

    bool isEmpty() const { return cut.isEmpty() && small.isEmpty() && overlapping.isEmpty() && outside.isEmpty(); }
    QString text() const
    {
        QStringList lines;
        for (const auto &[kind, list] : {std::pair{"cut", &cut}, std::pair{"small", &small},
                                         std::pair{"overlapping", &overlapping}, std::pair{"outside", &outside}})
            for (const QString &line : *list)
                lines << QLatin1String(kind) + QLatin1String(": ") + line;
        return lines.join(QLatin1Char('\n'));
    }
};

/// A widget as a failure line names it: its class, object name and text, and where it is.
QString describe(const QWidget *widget)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    const QRect at(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    return QStringLiteral("%1#%2 \"%3\" at %4,%5 %6×%7")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text.left(40))
        .arg(at.x())
        .arg(at.y())
        .arg(at.width())
        .arg(at.height());
}

/// Widgets drawn over the others on purpose: the dim layer under a dialog and the busy cover.
bool isOverlay(const QWidget *widget)
{
    return widget->objectName() == QLatin1String("dialogScrim") || widget->objectName() == QLatin1String("busyOverlay");
}

/// The contents of a scroll area, which may reach past the area's edges by design.
bool scrolls(const QWidget *parent)
{
    const auto *area = parent->parentWidget() ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent;
}

/// The width the widest line of `text` needs in `font`.
int textWidth(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(line));
    return width;
}

void checkLabel(const QLabel *label, Findings &findings)
{
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return;
    const QRect room = label->contentsRect().marginsRemoved(QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    if (label->wordWrap()) {
        // A word longer than the line, or more lines than the label's height.
        int longest = 0;
        for (const QString &word : label->text().split(QRegularExpression(QStringLiteral("[\\s\\x{200B}]+")), Qt::SkipEmptyParts))
            longest = std::max(longest, QFontMetrics(label->font()).horizontalAdvance(word));
        const QRect wrapped = QFontMetrics(label->font())
                                  .boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | label->alignment(), label->text());
        if (longest > room.width() + 1 || wrapped.height() > room.height() + 1)
            findings.cut << describe(label);
    } else if (textWidth(label->font(), label->text()) > room.width() + 1
               || QFontMetrics(label->font()).height() * (label->text().count(QLatin1Char('\n')) + 1) > room.height() + 2) {
        findings.cut << describe(label);
    }
}

void checkButton(QPushButton *button, Findings &findings)
{
    if (button->text().isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    int needed = textWidth(button->font(), button->text());
    if (!button->icon().isNull())
        needed += button->iconSize().width() + 4;
    if (needed > contents.width() + 1)
        findings.cut << describe(button);
}

void checkCombo(QComboBox *combo, Findings &findings)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    if (textWidth(combo->font(), combo->currentText()) > field.width() + 1)
        findings.cut << describe(combo) + QLatin1String(" \"") + combo->currentText() + QLatin1Char('"');
}

/// A control a finger is meant to hit (the text field inside a spin box or a combo box is part of it).
bool isTappable(const QWidget *widget)
{
    if (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    const QWidget *parent = widget->parentWidget();
    return qobject_cast<const QLineEdit *>(widget) && !qobject_cast<const QAbstractSpinBox *>(parent)
        && !qobject_cast<const QComboBox *>(parent);
}

/// Walks every visible widget below `root`.
void audit(QWidget *root, Findings &findings)
{
    const QList<QWidget *> children = root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QList<QWidget *> shown;
    for (QWidget *child : children) {
        if (!child->isVisible() || child->isWindow())
            continue;
        shown << child;
        if (auto *label = qobject_cast<QLabel *>(child))
            checkLabel(label, findings);
        else if (auto *button = qobject_cast<QPushButton *>(child))
            checkButton(button, findings);
        else if (auto *combo = qobject_cast<QComboBox *>(child))
            checkCombo(combo, findings);
        if (isTappable(child) && child->height() < kTapHeight)
            findings.small << describe(child);
        if (!scrolls(root) && !root->rect().contains(child->geometry()))
            findings.outside << describe(child) + QLatin1String(" in ") + describe(root);
        audit(child, findings);
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            if (isOverlay(shown[i]) || isOverlay(shown[j]))
                continue;
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                findings.overlapping << describe(shown[i]) + QLatin1String(" and ") + describe(shown[j]);
        }
    }
}

/// Where every visible widget of the window is: the same twice in a row once the layouts have settled.
QString geometries(QWidget *window)
{
    QString all;
    for (QWidget *widget : window->findChildren<QWidget *>())
        if (widget->isVisible())
            all += QStringLiteral("%1,%2,%3,%4;").arg(widget->x()).arg(widget->y()).arg(widget->width()).arg(widget->height());
    return all;
}

/// How many pixels of the card's middle (its rounded corners left out) differ when it is drawn, as
/// it paints itself, on black and on white: none when it hides whatever is under it.
int seeThroughPixels(QWidget *card, int radius)
{
    QImage onBlack(card->size(), QImage::Format_ARGB32_Premultiplied);
    QImage onWhite(card->size(), QImage::Format_ARGB32_Premultiplied);
    onBlack.fill(Qt::black);
    onWhite.fill(Qt::white);
    card->render(&onBlack, QPoint(), QRegion(), QWidget::DrawChildren);
    card->render(&onWhite, QPoint(), QRegion(), QWidget::DrawChildren);
    int differing = 0;
    const QRect middle = QRect(QPoint(0, 0), card->size()).adjusted(radius, radius, -radius, -radius);
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
            differing += onBlack.pixel(x, y) != onWhite.pixel(x, y);
    return differing;
}

} // namespace

class TestLayoutAudit : public QObject
{
    Q_OBJECT

private:
    SiteSim m_sim;
    QString m_problem;
    QTemporaryDir m_home;
    Station m_station{DeploymentConfig{}};
    std::unique_ptr<QuillonStationApp> m_app;
    StationOperator m_operator{m_sim, m_station, m_app};

    /// Resizes the window and waits until its layouts have settled; false when the window would not
    /// take the size (its pages ask for more than the screen has).
    bool resizeTo(const QSize &size)
    {
        m_app->resize(size);
        QString before;
        // Geometries that stay put from one look to the next: the layouts are done.
        [[maybe_unused]] const bool settled = QTest::qWaitFor(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                const QString now = geometries(m_app.get());
                const bool same = now == before;
                before = now;
                return same;
            },
            5000);
        return m_app->size() == size;
    }

    /// The page in front at each size: what the audit found, and its screenshot under `name`.
    void auditAtEverySize(const QString &name, int &cut, int &small, int &overlapping, QStringList &faults)
    {
        for (const QSize &size : kSizes) {
            Findings findings;
            if (!resizeTo(size))
                findings.outside << QStringLiteral("the window is %1×%2").arg(m_app->width()).arg(m_app->height());
            audit(m_app.get(), findings);
            const QString shot = QStringLiteral("layout-%1-%2x%3").arg(QString(name).replace(QLatin1Char(' '), QLatin1Char('-'))).arg(size.width()).arg(size.height());
            saveScreenshot(m_app.get(), qPrintable(shot));
            cut += findings.cut.size();
            small += findings.small.size();
            overlapping += findings.overlapping.size();
            if (!findings.isEmpty())
                faults << QStringLiteral("%1 at %2×%3:\n").arg(name, QString::number(size.width()), QString::number(size.height())) + findings.text();
        }
        resizeTo(QSize(1280, 800));
    }

private Q_SLOTS:
    void initTestCase()
    {
        applyStationStyle(*qApp);
        m_problem = E2eSite::prepare(m_sim, m_station, m_home.path());
    }

    void cleanupTestCase()
    {
        m_app.reset();
        m_station.amqpClient().shutdown();
    }

    void everyPageAtThreeSizes()
    {
        if (!m_problem.isEmpty())
            QFAIL(qPrintable(m_problem));
        E2eSite::startStation(m_app, m_station);
        int cut = 0;
        int small = 0;
        int overlapping = 0;
        QStringList faults;
        // The login page first, as the station starts.
        QVERIFY(m_operator.waitForPage(QStringLiteral("loginPage")));
        auditAtEverySize(QStringLiteral("login"), cut, small, overlapping, faults);
        int pages = 1;
        QVERIFY2(m_operator.signedIn(), qPrintable(m_operator.where()));
        for (const TourStop &stop : demoTourStops()) {
            m_sim.reset();
            const QString failed = m_operator.walk(stop.steps);
            QVERIFY2(failed.isEmpty(), qPrintable(stop.name + QLatin1String(": ") + failed));
            QVERIFY2(m_operator.waitForPage(stop.route), qPrintable(stop.name + QLatin1String(": ") + m_operator.where()));
            QVERIFY2(stop.shows.isEmpty() || QTest::qWaitFor([&] { return m_operator.showing(stop.shows); }, StationOperator::kServerMs),
                     qPrintable(stop.name + QLatin1String(": ") + m_operator.where()));
            auditAtEverySize(stop.name, cut, small, overlapping, faults);
            ++pages;
            QVERIFY2(m_operator.backHome(), qPrintable(stop.name + QLatin1String(": ") + m_operator.where()));
        }
        qInfo("%d pages × 3 sizes: %d cut, %d small, %d overlapping", pages, cut, small, overlapping);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("\n"))));
    }

    // A dialog and a banner over a page hide it: the page's buttons must not show through them, and
    // the banner takes a strip of its own, so no control of the page lies under it.
    void dialogAndBannerOverAPage()
    {
        if (!m_problem.isEmpty())
            QFAIL(qPrintable(m_problem));
        QVERIFY2(m_operator.signedIn(), qPrintable(m_operator.where()));
        m_sim.reset();
        QVERIFY(m_operator.walk({QStringLiteral("scan:SG30003"), QStringLiteral("tap:Update"), QStringLiteral("tap:+"),
                                 QStringLiteral("tap:Update weight")})
                    .isEmpty());
        QTRY_VERIFY(m_operator.overlays()->topDialog());
        DialogFrame *dialog = m_operator.overlays()->topDialog();
        int cut = 0;
        int small = 0;
        int overlapping = 0;
        QStringList faults;
        auditAtEverySize(QStringLiteral("dialog"), cut, small, overlapping, faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("\n"))));
        QCOMPARE(seeThroughPixels(dialog, 12), 0);
        // And as the window shows it: the dialog's middle is the dialog alone, the page nowhere in it.
        const QImage window = m_app->grab().toImage();
        const QImage alone = dialog->grab().toImage();
        const QPoint at = dialog->mapTo(m_app.get(), QPoint(0, 0));
        int differing = 0;
        for (int y = 12; y < dialog->height() - 12; ++y)
            for (int x = 12; x < dialog->width() - 12; ++x)
                differing += window.pixel(at.x() + x, at.y() + y) != alone.pixel(x, y);
        QCOMPARE(differing, 0);
        QVERIFY(m_operator.tap(QStringLiteral("cancelButton")));
        QTRY_VERIFY(!m_operator.overlays()->topDialog());

        // A banner with its button, on the page whose last button it covered before.
        QVERIFY(m_operator.backHome());
        QVERIFY(m_operator.walk({QStringLiteral("scan:PB20001"), QStringLiteral("tap:binning A12")}).isEmpty());
        QVERIFY(m_operator.waitForPage(QStringLiteral("binningInPage")));
        bool tried = false;
        m_operator.overlays()->enqueueBanner(QStringLiteral("Zebra1: stopped — Paused — the job is kept"), true,
                                             QStringLiteral("Try again"), [&tried] { tried = true; });
        QPointer<QFrame> banner = m_app->findChild<QFrame *>(QStringLiteral("banner"));
        QVERIFY(banner && banner->isVisible());
        auditAtEverySize(QStringLiteral("banner"), cut, small, overlapping, faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("\n"))));
        const QRect bannerArea = banner->geometry();
        for (QWidget *control : m_operator.top()->findChildren<QAbstractButton *>()) {
            if (control->isVisible())
                QVERIFY2(!QRect(control->mapTo(m_app.get(), QPoint(0, 0)), control->size()).intersects(bannerArea),
                         qPrintable(describe(control)));
        }
        QCOMPARE(seeThroughPixels(banner, 8), 0);
        QVERIFY2(banner, "the banner went before the audit was done");
        QTest::mouseClick(banner->findChild<QPushButton *>(QStringLiteral("bannerAction")), Qt::LeftButton);
        QVERIFY(tried);
        // The page has its whole height back.
        QTRY_COMPARE(m_app->contentsMargins(), QMargins());
        QVERIFY(m_operator.backHome());
    }
};

STATION_TEST_MAIN(TestLayoutAudit)
#include "tst_layout_audit.moc"
