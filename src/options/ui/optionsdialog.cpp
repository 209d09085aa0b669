/*
 * Builds the options window's controls at fixed positions given in twips, which are converted to
 * pixels with the primary screen's logical resolution. All behaviour belongs to an
 * OptionsDialogController made at the end of construction. The controller drives the window
 * through the OptionsDialogView setters (skins, check states, history lines, mail panel). It gets
 * button clicks, history selections and mouse presses on the two mail edits as plain calls, and
 * reads values back through the getters. History lines are read on a pool thread and handed back
 * to the user-interface thread through a queued call.
 */
#include "options/ui/optionsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStringListModel>
#include <QThreadPool>

#include <cmath>

namespace {
// A check box that the program can set to grayed, but that the user only ticks
// and unticks: clicking a grayed box ticks it.
class SettingCheckBox final : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    // Clicking a grayed box also drops the tristate mode, so later clicks only flip between ticked
    // and unticked; without it Qt's own cycle would lead back to the grayed state.
    void nextCheckState() override
    {
        if (checkState() == Qt::PartiallyChecked) {
            setTristate(false);
            setCheckState(Qt::Checked);
            return;
        }
        // Any other state takes Qt's usual next state.
        QCheckBox::nextCheckState();
    }
};

// MS Sans Serif 8.25 point, or the nearest face of the same width this desktop
// has. The controls' widths fit their texts in that face; a wider face would cut
// them off.
QFont dialogFont(bool bold)
{
    // Starting from the application font keeps its family as the last resort when none of the
    // listed faces is installed; the list is tried in order.
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"), font.family()});
    // The quarter-point steps in fitText start from this size.
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

// Where a text still does not fit its control's width on this desktop: a check box
// may grow to the right within its frame, other controls get a slightly smaller
// font, so no caption is cut off.
void fitText(QWidget* w)
{
    // The size hint is the width the caption needs in the control's current font; a caption that
    // already fits is left alone.
    if (w->sizeHint().width() <= w->width())
        return;
    if (qobject_cast<QCheckBox*>(w) && w->parentWidget()) {
        // Room runs from the box's left edge to its frame's right edge, less 4 pixels. Example at
        // 96 dpi: a frame 277 px wide with the box at x = 28 gives 245, so a hint of 260 is cut to
        // 245.
        const int room = w->parentWidget()->width() - w->x() - 4;
        // The box takes the smaller of its hint and the room, so a frame that is too narrow can
        // still cut the caption.
        w->resize(qMin(w->sizeHint().width(), room), w->height());
        return;
    }
    QFont font = w->font();
    // The font shrinks a quarter point at a time and stops at 7.0 points. From 8.25 that is at
    // most five steps (8.0, 7.75, 7.5, 7.25, 7.0); a caption still too wide at 7.0 stays cut.
    while (w->sizeHint().width() > w->width() && font.pointSizeF() > 7.0) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        w->setFont(font);
    }
}

// The window's fixed outer size in twips: 494 by 401 pixels at 96 dpi.
constexpr int kDialogWidthTwips = 7410;
constexpr int kDialogHeightTwips = 6015;
// Where the e-mail panel goes when it opens, in pixels of a 96-dpi screen.
constexpr int kMailPanelLeftPx = 288;
constexpr int kMailPanelTopPx = 8;
// At 96 dpi, 15 twips make one pixel.
constexpr int kTwipsPerInch = 1440;
} // namespace

// Tool window with only a title and a close box: CustomizeWindowHint removes the other title-bar
// buttons.
OptionsDialog::OptionsDialog(ProgramState& state, const ProgramFolder& folder, MessageBoxes& boxes,
                             BrowserPane* recommendPane, OptionsDialogServices services,
                             QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // Closing deletes the window and, through m_controller, the controller; the launcher's
    // QPointer then reads null, so the next open builds a new dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption());
    // Without a primary screen the 96-dpi defaults stay in force.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m_dpiX = screen->logicalDotsPerInchX();
        m_dpiY = screen->logicalDotsPerInchY();
    }
    setFont(dialogFont(false));
    // The resolution must be read before this line, since every size comes from toPixelsX and
    // toPixelsY.
    setFixedSize(toPixelsX(kDialogWidthTwips), toPixelsY(kDialogHeightTwips));
    // The controls are made before the controller exists, so anything that reaches m_controller
    // during this call would find it null; eventFilter checks for that.
    buildControls();
    // Without a mouse the dialog closes as its close box closes it, nothing saved.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
            &QWidget::close);

    // The archive can hold months of announcements: it is read and sorted on a
    // worker thread, and the list fills in when that is done.
    auto readHistory = [](const QString& path, std::function<void(QStringList)> done) {
        // The worker gets the path and the callback by value, so it holds no reference to the
        // dialog.
        QThreadPool::globalInstance()->start([path, done = std::move(done)] {
            // A static call given only the path: the worker touches no widget.
            QStringList lines = OptionsDialogController::historyLinesOfFile(path);
            // Back on the user-interface thread; the controller drops the lines
            // itself when it is gone by then.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [done, lines = std::move(lines)]() mutable { done(std::move(lines)); },
                Qt::QueuedConnection);
        });
    };
    // The controller gets this window as its view, together with the history reader; it is stored
    // in m_controller before open() runs, so calls coming back through the view find it set.
    m_controller = std::make_unique<OptionsDialogController>(
        *this, state, folder, boxes, recommendPane, std::move(services), std::move(readHistory));
    m_controller->open();
}

OptionsDialog::~OptionsDialog() = default;

// Pixels are twips times dots per inch over 1440, rounded to the nearest. Example: 120 twips is 8
// px at 96 dpi and 10 px at 120 dpi; 1875 twips at 144 dpi is 187.5, rounded to 188.
int OptionsDialog::toPixelsX(int twips) const
{
    return static_cast<int>(std::lround(twips * m_dpiX / kTwipsPerInch));
}

int OptionsDialog::toPixelsY(int twips) const
{
    return static_cast<int>(std::lround(twips * m_dpiY / kTwipsPerInch));
}

// Width and height are converted on their own rather than from the right and bottom edges, so two
// rects meant to touch may end up a pixel apart.
QRect OptionsDialog::toPixelRect(int left, int top, int width, int height) const
{
    return {toPixelsX(left), toPixelsY(top), toPixelsX(width), toPixelsY(height)};
}

void OptionsDialog::buildControls()
{
    // Frames keep the bold caption to themselves; what they hold uses the plain font.
    auto frame = [this](QWidget* parent, const QString& title, bool bold, QRect rect) {
        auto* box = new QGroupBox(title, parent);
        box->setFont(dialogFont(bold));
        box->setGeometry(rect);
        return box;
    };
    // Each control sets the plain font itself, so it does not take on its frame's bold caption
    // font.
    auto place = [](QWidget* w, QRect rect) {
        w->setFont(dialogFont(false));
        w->setGeometry(rect);
    };

    // Rects are in twips and relative to the parent: the dialog for frames, the frame for the
    // controls inside it.
    auto* skinBox = frame(this, QString(), false, toPixelRect(120, 60, 4155, 555));
    auto* skinCaption = new QLabel(QStringLiteral("Form Görünümü:"), skinBox);
    place(skinCaption, toPixelRect(180, 210, 1215, 195));
    m_skinCombo = new QComboBox(skinBox);
    // Only names in the list can be chosen.
    m_skinCombo->setEditable(false);
    place(m_skinCombo, toPixelRect(1380, 165, 2715, 315));

    auto* announcementsBox =
        frame(this, QStringLiteral("İletiler"), true, toPixelRect(120, 660, 4155, 1875));
    const QString checkTexts[4] = {QStringLiteral("Duyuru Olduğunda İleti Göster"),
                                   QStringLiteral("İletile Aldığımda Ses Çal"),
                                   QStringLiteral("Ne İzlediğimi/Dinlediğimi MSN'de Göster"),
                                   QStringLiteral("Her Zaman Üstte Kal")};
    // Twip widths, one per caption in the same order; fitText widens a box later when its caption
    // needs more.
    const int checkWidths[4] = {3315, 2415, 3195, 1875};
    // The boxes stand 300 twips apart from 300 down (20, 40, 60 and 80 px at 96 dpi). The index is
    // the `box` number that setCheckState and checkState take.
    for (int i = 0; i < 4; ++i) {
        m_checks[i] = new SettingCheckBox(checkTexts[i], announcementsBox);
        place(m_checks[i], toPixelRect(420, 300 + 300 * i, checkWidths[i], 255));
    }

    m_sharePanel = frame(this, QStringLiteral("Paylaş"), true, toPixelRect(4320, 60, 2955, 1875));
    m_recommendToContactsButton =
        new QPushButton(QStringLiteral("MSN Listene Tavsiye Et"), m_sharePanel);
    place(m_recommendToContactsButton, toPixelRect(180, 360, 2595, 435));
    m_recommendByMailButton =
        new QPushButton(QStringLiteral("Bir Arkadaşına Tavsiye Et"), m_sharePanel);
    place(m_recommendByMailButton, toPixelRect(180, 1080, 2595, 435));

    // The mail panel starts hidden, lower in the window; setMailPanelOpen moves it to the share
    // panel's corner before showing it.
    m_mailPanel = frame(this, QStringLiteral("Arkadaşına Tavsiye Et"), true,
                        toPixelRect(4320, 2520, 2955, 1875));
    m_mailPanel->hide();
    // The placeholder is the edit's real text, not a Qt placeholder, so senderText() returns it
    // until something replaces it.
    m_senderEdit = new QLineEdit(OptionsDialogController::senderPlaceholder(), m_mailPanel);
    place(m_senderEdit, toPixelRect(180, 300, 2595, 315));
    // Same as the sender edit: recipientsText() returns the placeholder until something replaces
    // it.
    m_recipientEdit = new QLineEdit(OptionsDialogController::recipientsPlaceholder(), m_mailPanel);
    place(m_recipientEdit, toPixelRect(180, 780, 2595, 315));
    m_recipientEdit->setToolTip(
        QStringLiteral("Birden fazla kişiye göndermek için e-posta adresleri arasına \";\" "
                       "işareti kullan"));
    m_sendMailButton = new QPushButton(QStringLiteral("Gönder"), m_mailPanel);
    place(m_sendMailButton, toPixelRect(180, 1260, 1215, 375));
    m_cancelMailButton = new QPushButton(QStringLiteral("İptal"), m_mailPanel);
    place(m_cancelMailButton, toPixelRect(1620, 1260, 1215, 375));

    // Placed on the dialog itself and not through place(), so the bold font is set by hand.
    m_saveButton = new QPushButton(QStringLiteral("KAYDET"), this);
    m_saveButton->setGeometry(toPixelRect(4320, 1980, 2955, 555));
    m_saveButton->setFont(dialogFont(true));

    auto* historyBox =
        frame(this, QStringLiteral("İleti Geçmişi"), true, toPixelRect(120, 2580, 7155, 2535));
    m_historyList = new QListView(historyBox);
    // The model is a child of the list and is deleted with it.
    m_historyModel = new QStringListModel(m_historyList);
    m_historyList->setModel(m_historyModel);
    // Every line is one line high: the view need not measure a long history.
    m_historyList->setUniformItemSizes(true);
    m_historyList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One row at a time, matching the single row that currentRowChanged reports.
    m_historyList->setSelectionMode(QAbstractItemView::SingleSelection);
    place(m_historyList, toPixelRect(120, 240, 6915, 1815));
    m_deleteHistoryButton = new QPushButton(QStringLiteral("İletileri Geçmişini Sil"), historyBox);
    place(m_deleteHistoryButton, toPixelRect(5520, 2100, 1515, 375));

    auto* historyTextBox = frame(this, QString(), false, toPixelRect(120, 5040, 7155, 975));
    m_historyText = new QPlainTextEdit(historyTextBox);
    place(m_historyText, toPixelRect(120, 170, 6915, 735));

    // Fitted only after every geometry is set, since fitText compares each hint with the control's
    // current width and, for check boxes, with the frame's width. The edits, lists and combo box
    // are not fitted.
    for (QWidget* w : std::initializer_list<QWidget*>{
             skinCaption, m_checks[0], m_checks[1], m_checks[2], m_checks[3],
             m_recommendToContactsButton, m_recommendByMailButton, m_sendMailButton,
             m_deleteHistoryButton, m_cancelMailButton, m_saveButton})
        fitText(w);

    // The e-mail panel stacks over the history frame's corner; it is raised when it opens.
    m_mailPanel->raise();

    // A row change reaches the controller as its row number, or -1 when the current index becomes
    // invalid.
    connect(m_historyList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Any row change reported while setHistoryLines replaces the list is not passed on
                // as a user's choice.
                if (!m_updatingHistory)
                    m_controller->historySelected(current.isValid() ? current.row() : -1);
            });
    // Each button calls a single controller method with no arguments; the controller reads what it
    // needs back through the view's getters.
    connect(m_saveButton, &QPushButton::clicked, this, [this] { m_controller->save(); });
    connect(m_recommendToContactsButton, &QPushButton::clicked, this,
            [this] { m_controller->recommendToMessenger(); });
    connect(m_recommendByMailButton, &QPushButton::clicked, this,
            [this] { m_controller->openMailPanel(); });
    connect(m_sendMailButton, &QPushButton::clicked, this, [this] { m_controller->sendMail(); });
    connect(m_deleteHistoryButton, &QPushButton::clicked, this,
            [this] { m_controller->deleteHistory(); });
    connect(m_cancelMailButton, &QPushButton::clicked, this,
            [this] { m_controller->cancelMail(); });
    // Only a mouse press clears a placeholder; focus from the keyboard does not.
    m_senderEdit->installEventFilter(this);
    m_recipientEdit->installEventFilter(this);
}

// Filters are installed before m_controller is set, hence the null check. The press is still
// passed on (the base filter's result), so the edit also gets it and places its cursor.
bool OptionsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && m_controller) {
        if (watched == m_senderEdit)
            m_controller->senderPressed();
        else if (watched == m_recipientEdit)
            m_controller->recipientsPressed();
    }
    return QWidget::eventFilter(watched, event);
}

void OptionsDialog::setSkinNames(const QStringList& names)
{
    // Adding to an empty combo box would make its first item current; the -1 afterwards leaves
    // nothing chosen until setSkinIndex.
    m_skinCombo->clear();
    m_skinCombo->addItems(names);
    m_skinCombo->setCurrentIndex(-1);
}

void OptionsDialog::setSkinIndex(int index)
{
    m_skinCombo->setCurrentIndex(index);
}

QString OptionsDialog::skinText() const
{
    // With nothing chosen the result is an empty string, not the text of some entry.
    return m_skinCombo->currentIndex() < 0 ? QString() : m_skinCombo->currentText();
}

// States are 0 unticked, 1 ticked and 2 grayed; any other number counts as unticked. A box outside
// 0 to 3 makes at() throw std::out_of_range.
void OptionsDialog::setCheckState(int box, int state)
{
    QCheckBox* check = m_checks.at(box);
    // Only a grayed box is tristate, so a user's click on it goes through SettingCheckBox's rule.
    check->setTristate(state == 2);
    check->setCheckState(state == 2 ? Qt::PartiallyChecked
                                    : (state == 1 ? Qt::Checked : Qt::Unchecked));
}

// Same mapping as setCheckState, read back: ticked 1, grayed 2, anything else 0.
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
    // The flag is set only for the time the model's contents are replaced.
    m_updatingHistory = true;
    m_historyModel->setStringList(lines);
    m_updatingHistory = false;
}

// A row out of range gives an invalid index, which clears the current row. This call is not
// guarded like setHistoryLines, so a changed row reaches the controller through historySelected.
void OptionsDialog::selectHistoryRow(int row)
{
    const QModelIndex index = m_historyModel->index(row);
    m_historyList->setCurrentIndex(index);
    if (index.isValid())
        m_historyList->scrollTo(index);
}

int OptionsDialog::historyCount() const
{
    return m_historyModel->rowCount();
}

QString OptionsDialog::historyLine(int row) const
{
    // A row out of range gives an invalid index, whose data is an empty string.
    return m_historyModel->index(row).data().toString();
}

int OptionsDialog::currentHistoryRow() const
{
    const QModelIndex current = m_historyList->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void OptionsDialog::setSelectedText(const QString& text)
{
    m_historyText->setPlainText(text);
}

// The share and mail panels take turns. The open position is given in 96-dpi pixels and scaled:
// 288, 8 at 96 dpi (4320, 120 twips) becomes 360, 10 at 120 dpi. Raising keeps the panel above the
// history frame it overlaps.
void OptionsDialog::setMailPanelOpen(bool open)
{
    if (open) {
        m_sharePanel->hide();
        m_mailPanel->move(static_cast<int>(std::lround(kMailPanelLeftPx * m_dpiX / 96.0)),
                          static_cast<int>(std::lround(kMailPanelTopPx * m_dpiY / 96.0)));
        m_mailPanel->show();
        m_mailPanel->raise();
    } else {
        m_mailPanel->hide();
        m_sharePanel->show();
    }
}

QString OptionsDialog::senderText() const
{
    return m_senderEdit->text();
}

void OptionsDialog::setSenderText(const QString& text)
{
    m_senderEdit->setText(text);
}

QString OptionsDialog::recipientsText() const
{
    return m_recipientEdit->text();
}

void OptionsDialog::setRecipientsText(const QString& text)
{
    m_recipientEdit->setText(text);
}

void OptionsDialog::closeDialog()
{
    // With WA_DeleteOnClose set, the window and its controller are deleted later from the event
    // loop, not inside this call.
    close();
}
