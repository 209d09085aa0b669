#include "options/ui/optionsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace {
// A check box that the program can set to grayed, but that the user only ticks
// and unticks: clicking a grayed box ticks it.
class SettingCheckBox final : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override
    {
        if (checkState() == Qt::PartiallyChecked) {
            setTristate(false);
            setCheckState(Qt::Checked);
            return;
        }
        QCheckBox::nextCheckState();
    }
};

// The design's font, MS Sans Serif 8.25 point, or the nearest face of the same
// width this desktop has; bold where the design says so. The texts were fitted to
// those widths, and a wider face would cut them off.
QFont designFont(bool bold)
{
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"), font.family()});
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

// Where a text still does not fit its design width on this desktop: a check box
// may grow to the right within its frame, other controls get a slightly smaller
// font, so no caption is cut off.
void fitText(QWidget* w)
{
    if (w->sizeHint().width() <= w->width())
        return;
    if (qobject_cast<QCheckBox*>(w) && w->parentWidget()) {
        const int room = w->parentWidget()->width() - w->x() - 4;
        w->resize(qMin(w->sizeHint().width(), room), w->height());
        return;
    }
    QFont font = w->font();
    while (w->sizeHint().width() > w->width() && font.pointSizeF() > 7.0) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        w->setFont(font);
    }
}

constexpr int kDialogWidthTwips = 7410;
constexpr int kDialogHeightTwips = 6015;
// Where the e-mail panel goes when it opens, in pixels of a 96-dpi screen.
constexpr int kMailPanelLeftPx = 288;
constexpr int kMailPanelTopPx = 8;
constexpr int kTwipsPerInch = 1440;
} // namespace

OptionsDialog::OptionsDialog(ProgramState& state, const ProgramFolder& folder, MessageBoxes& boxes,
                             BrowserPane* tavsiyeweb, OptionsDialogServices services,
                             QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m_dpiX = screen->logicalDotsPerInchX();
        m_dpiY = screen->logicalDotsPerInchY();
    }
    setFont(designFont(false));
    setFixedSize(twipsX(kDialogWidthTwips), twipsY(kDialogHeightTwips));
    buildControls();

    m_controller = std::make_unique<OptionsDialogController>(*this, state, folder, boxes,
                                                             tavsiyeweb, std::move(services));
    m_controller->open();
}

OptionsDialog::~OptionsDialog() = default;

int OptionsDialog::twipsX(int twips) const
{
    return static_cast<int>(std::lround(twips * m_dpiX / kTwipsPerInch));
}

int OptionsDialog::twipsY(int twips) const
{
    return static_cast<int>(std::lround(twips * m_dpiY / kTwipsPerInch));
}

QRect OptionsDialog::twipsRect(int left, int top, int width, int height) const
{
    return {twipsX(left), twipsY(top), twipsX(width), twipsY(height)};
}

void OptionsDialog::buildControls()
{
    // Frames keep the bold caption to themselves; what they hold uses the plain font.
    auto frame = [this](QWidget* parent, const QString& title, bool bold, QRect rect) {
        auto* box = new QGroupBox(title, parent);
        box->setFont(designFont(bold));
        box->setGeometry(rect);
        return box;
    };
    auto place = [](QWidget* w, QRect rect) {
        w->setFont(designFont(false));
        w->setGeometry(rect);
    };

    auto* frame6 = frame(this, QString(), false, twipsRect(120, 60, 4155, 555));
    auto* label1 = new QLabel(QStringLiteral("Form Görünümü:"), frame6);
    place(label1, twipsRect(180, 210, 1215, 195));
    m_combo1 = new QComboBox(frame6);
    m_combo1->setEditable(false);
    place(m_combo1, twipsRect(1380, 165, 2715, 315));

    auto* frame1 = frame(this, QStringLiteral("İletiler"), true, twipsRect(120, 660, 4155, 1875));
    const QString checkTexts[4] = {QStringLiteral("Duyuru Olduğunda İleti Göster"),
                                   QStringLiteral("İletile Aldığımda Ses Çal"),
                                   QStringLiteral("Ne İzlediğimi/Dinlediğimi MSN'de Göster"),
                                   QStringLiteral("Her Zaman Üstte Kal")};
    const int checkWidths[4] = {3315, 2415, 3195, 1875};
    for (int i = 0; i < 4; ++i) {
        m_checks[i] = new SettingCheckBox(checkTexts[i], frame1);
        place(m_checks[i], twipsRect(420, 300 + 300 * i, checkWidths[i], 255));
    }

    m_frame4 = frame(this, QStringLiteral("Paylaş"), true, twipsRect(4320, 60, 2955, 1875));
    m_command2 = new QPushButton(QStringLiteral("MSN Listene Tavsiye Et"), m_frame4);
    place(m_command2, twipsRect(180, 360, 2595, 435));
    m_command3 = new QPushButton(QStringLiteral("Bir Arkadaşına Tavsiye Et"), m_frame4);
    place(m_command3, twipsRect(180, 1080, 2595, 435));

    m_frame5 = frame(this, QStringLiteral("Arkadaşına Tavsiye Et"), true,
                     twipsRect(4320, 2520, 2955, 1875));
    m_frame5->hide();
    m_text2 = new QLineEdit(OptionsDialogController::senderPlaceholder(), m_frame5);
    place(m_text2, twipsRect(180, 300, 2595, 315));
    m_text3 = new QLineEdit(OptionsDialogController::recipientsPlaceholder(), m_frame5);
    place(m_text3, twipsRect(180, 780, 2595, 315));
    m_text3->setToolTip(
        QStringLiteral("Birden fazla kişiye göndermek için e-posta adresleri arasına \";\" "
                       "işareti kullan"));
    m_command4 = new QPushButton(QStringLiteral("Gönder"), m_frame5);
    place(m_command4, twipsRect(180, 1260, 1215, 375));
    m_command6 = new QPushButton(QStringLiteral("İptal"), m_frame5);
    place(m_command6, twipsRect(1620, 1260, 1215, 375));

    m_command1 = new QPushButton(QStringLiteral("KAYDET"), this);
    m_command1->setGeometry(twipsRect(4320, 1980, 2955, 555));
    m_command1->setFont(designFont(true));

    auto* frame2 =
        frame(this, QStringLiteral("İleti Geçmişi"), true, twipsRect(120, 2580, 7155, 2535));
    m_list1 = new QListWidget(frame2);
    place(m_list1, twipsRect(120, 240, 6915, 1815));
    m_command5 = new QPushButton(QStringLiteral("İletileri Geçmişini Sil"), frame2);
    place(m_command5, twipsRect(5520, 2100, 1515, 375));

    auto* frame3 = frame(this, QString(), false, twipsRect(120, 5040, 7155, 975));
    m_text1 = new QPlainTextEdit(frame3);
    place(m_text1, twipsRect(120, 170, 6915, 735));

    for (QWidget* w : std::initializer_list<QWidget*>{
             label1, m_checks[0], m_checks[1], m_checks[2], m_checks[3], m_command2, m_command3,
             m_command4, m_command5, m_command6, m_command1})
        fitText(w);

    // The e-mail panel stacks over the history frame's corner; it is raised when it opens.
    m_frame5->raise();

    connect(m_list1, &QListWidget::currentRowChanged, this,
            [this](int row) { m_controller->historySelected(row); });
    connect(m_command1, &QPushButton::clicked, this, [this] { m_controller->save(); });
    connect(m_command2, &QPushButton::clicked, this,
            [this] { m_controller->recommendToMessenger(); });
    connect(m_command3, &QPushButton::clicked, this, [this] { m_controller->openMailPanel(); });
    connect(m_command4, &QPushButton::clicked, this, [this] { m_controller->sendMail(); });
    connect(m_command5, &QPushButton::clicked, this, [this] { m_controller->deleteHistory(); });
    connect(m_command6, &QPushButton::clicked, this, [this] { m_controller->cancelMail(); });
    // Only a mouse press clears a placeholder; focus from the keyboard does not.
    m_text2->installEventFilter(this);
    m_text3->installEventFilter(this);
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && m_controller) {
        if (watched == m_text2)
            m_controller->senderPressed();
        else if (watched == m_text3)
            m_controller->recipientsPressed();
    }
    return QWidget::eventFilter(watched, event);
}

void OptionsDialog::setSkinNames(const QStringList& names)
{
    m_combo1->clear();
    m_combo1->addItems(names);
    m_combo1->setCurrentIndex(-1);
}

void OptionsDialog::setSkinIndex(int index)
{
    m_combo1->setCurrentIndex(index);
}

QString OptionsDialog::skinText() const
{
    return m_combo1->currentIndex() < 0 ? QString() : m_combo1->currentText();
}

void OptionsDialog::setCheckState(int box, int state)
{
    QCheckBox* check = m_checks.at(box);
    check->setTristate(state == 2);
    check->setCheckState(state == 2 ? Qt::PartiallyChecked
                                    : (state == 1 ? Qt::Checked : Qt::Unchecked));
}

int OptionsDialog::checkState(int box) const
{
    switch (m_checks.at(box)->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void OptionsDialog::setHistoryLines(const QStringList& lines)
{
    const QSignalBlocker quiet(m_list1);
    m_list1->clear();
    m_list1->addItems(lines);
}

void OptionsDialog::selectHistoryRow(int row)
{
    m_list1->setCurrentRow(row);
}

void OptionsDialog::setSelectedText(const QString& text)
{
    m_text1->setPlainText(text);
}

void OptionsDialog::setMailPanelOpen(bool open)
{
    if (open) {
        m_frame4->hide();
        m_frame5->move(static_cast<int>(std::lround(kMailPanelLeftPx * m_dpiX / 96.0)),
                       static_cast<int>(std::lround(kMailPanelTopPx * m_dpiY / 96.0)));
        m_frame5->show();
        m_frame5->raise();
    } else {
        m_frame5->hide();
        m_frame4->show();
    }
}

QString OptionsDialog::senderText() const
{
    return m_text2->text();
}

void OptionsDialog::setSenderText(const QString& text)
{
    m_text2->setText(text);
}

QString OptionsDialog::recipientsText() const
{
    return m_text3->text();
}

void OptionsDialog::setRecipientsText(const QString& text)
{
    m_text3->setText(text);
}

void OptionsDialog::closeDialog()
{
    close();
}
