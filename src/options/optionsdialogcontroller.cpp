#include "options/optionsdialogcontroller.h"

#include "base/announcementfiles.h"
#include "base/messageboxes.h"
#include "base/programstate.h"
#include "base/quotedrecord.h"
#include "options/optionsdialogview.h"
#include "options/recommendationrequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kCheckBoxes = 4;
// Date, "-", time and a blank: the archive record's stamp.
constexpr qsizetype kStampLength = 20;

void call(const std::function<void()>& f)
{
    if (f)
        f();
}
} // namespace

OptionsDialogController::OptionsDialogController(OptionsDialogView& view, ProgramState& state,
                                                 const ProgramFolder& folder, MessageBoxes& boxes,
                                                 BrowserPane* recommendPane,
                                                 OptionsDialogServices services,
                                                 HistoryReader readHistory)
    : m_view(view), m_state(state), m_folder(folder), m_settings(folder), m_boxes(boxes),
      m_recommendPane(recommendPane), m_services(std::move(services)),
      m_readHistory(std::move(readHistory))
{
    if (!m_readHistory)
        m_readHistory = [](const QString& path, std::function<void(QStringList)> done) {
            done(historyLinesOfFile(path));
        };
}

OptionsDialogController::~OptionsDialogController()
{
    // A reading that ends after the dialog is gone has nowhere to go.
    *m_alive = false;
}

QStringList OptionsDialogController::historyLinesOfFile(const QString& archivePath)
{
    const auto archive = readWholeFile(archivePath);
    return archive ? historyLinesFrom(QString::fromUtf8(*archive)) : QStringList();
}

int OptionsDialogController::checkStateFromField(const QString& field)
{
    bool ok = false;
    const double value = field.trimmed().toDouble(&ok);
    if (!ok || value != std::floor(value) || value < 0 || value > 2)
        return 0;
    return static_cast<int>(value);
}

QStringList OptionsDialogController::historyLinesFrom(const QString& archive)
{
    // A record starts with its stamp: two digits, a separator, two digits, a
    // separator, four digits, "-", then the time.
    static const QRegularExpression stamp(
        QStringLiteral("^\\d\\d\\D\\d\\d\\D\\d{4}-\\d\\d\\D\\d\\d\\D\\d\\d "));
    QStringList lines;
    QuotedRecordReader reader(archive);
    reader.setRecordStartDetector(
        [](QStringView rest) { return stamp.match(rest.left(kStampLength)).hasMatch(); });
    while (std::optional<QString> record = reader.readField()) {
        // A record cut by a crash runs on over the line end written after it, up to
        // the next record or the end of the file.
        while (record->endsWith(QLatin1Char('\n')) || record->endsWith(QLatin1Char('\r')))
            record->chop(1);
        if (record->size() < kStampLength)
            continue;
        lines << record->left(kStampLength) + QLatin1Char('\t') + record->mid(kStampLength);
    }
    // Plain text order, as a sorted list keeps it: the stamp starts with the day.
    std::sort(lines.begin(), lines.end());
    return lines;
}

void OptionsDialogController::open()
{
    // Opening the dialog counts as having seen the announcements.
    call(m_services.stopBlinking);

    const QStringList skins =
        QDir(m_folder.skinRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    m_view.setSkinNames(skins);

    const QStringList fields = m_settings.readSettingsRecord(5);
    for (int box = 0; box < kCheckBoxes; ++box)
        m_view.setCheckState(box, checkStateFromField(fields.value(box)));
    m_view.setSkinIndex(static_cast<int>(skins.indexOf(fields.value(4))));

    // The history fills in as soon as it has been read; the rest of the dialog
    // does not wait for it.
    m_lines.clear();
    m_view.setHistoryLines(m_lines);
    m_view.setSelectedText(QString());
    const int generation = ++m_historyGeneration;
    m_historyPending = true;
    m_readHistory(m_folder.filePath(AnnouncementFiles::archiveFileName()),
                  [this, alive = m_alive, generation](QStringList lines) {
                      if (!*alive || generation != m_historyGeneration)
                          return;
                      showHistory(std::move(lines));
                  });
}

void OptionsDialogController::showHistory(QStringList lines)
{
    m_historyPending = false;
    m_lines = std::move(lines);
    m_view.setHistoryLines(m_lines);
    m_view.setSelectedText(QString());
    const int last = static_cast<int>(m_lines.size()) - 1;
    m_view.selectHistoryRow(last);
    historySelected(last);
}

void OptionsDialogController::historySelected(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    // The line without the stamp and its TAB.
    m_view.setSelectedText(m_lines[row].mid(kStampLength + 1));
}

void OptionsDialogController::save()
{
    int states[kCheckBoxes];
    for (int box = 0; box < kCheckBoxes; ++box)
        states[box] = m_view.checkState(box);
    const QString skin = m_view.skinText();

    // Applying choices that were not kept would undo them at the next start, and
    // the load step below rereads the file: tell the user and leave the dialog open.
    if (!m_settings.writeSettingsRecord(states[0], states[1], states[2], states[3], skin)) {
        m_boxes.information(settingsNotSavedText());
        return;
    }

    m_state.showNowPlaying = states[2] == 1 ? QStringLiteral("1") : QStringLiteral("0");
    // With nothing playing there is no programme to name: the line is cleared.
    const QString caption =
        states[2] == 1 && m_services.nowPlayingCaption ? m_services.nowPlayingCaption() : QString();
    if (caption.isEmpty())
        call(m_services.clearNowPlaying);
    else if (m_services.publishCaption)
        m_services.publishCaption(caption);

    if ((states[3] == 1 || states[3] == 0) && m_services.setAlwaysOnTop)
        m_services.setAlwaysOnTop(states[3] == 1);

    m_state.skinName = skin;
    call(m_services.load);
    m_view.closeDialog();
}

void OptionsDialogController::deleteHistory()
{
    const QString path = m_folder.filePath(AnnouncementFiles::archiveFileName());
    QFile::remove(path);
    // A history that is still there must not be reported as gone.
    if (QFileInfo::exists(path)) {
        m_boxes.information(historyNotDeletedText());
        return;
    }
    ++m_historyGeneration; // a reading still under way is out of date
    m_historyPending = false;
    m_lines.clear();
    m_view.setHistoryLines(m_lines);
    m_view.setSelectedText(QString());
    m_boxes.information(historyDeletedText());
}

void OptionsDialogController::recommendToMessenger()
{
    call(m_services.recommendToContacts);
}

void OptionsDialogController::openMailPanel()
{
    m_view.setMailPanelOpen(true);
}

void OptionsDialogController::cancelMail()
{
    m_view.setMailPanelOpen(false);
}

void OptionsDialogController::senderPressed()
{
    if (m_view.senderText() == senderPlaceholder())
        m_view.setSenderText(QString());
}

void OptionsDialogController::recipientsPressed()
{
    if (m_view.recipientsText() == recipientsPlaceholder())
        m_view.setRecipientsText(QString());
}

void OptionsDialogController::sendMail()
{
    if (m_recommendPane) {
        m_recommendPane->navigate(
            RecommendationRequest::address(m_state.bases.content, m_state.language, m_state.country,
                                           m_view.senderText(), m_view.recipientsText()));
    }
    m_view.setMailPanelOpen(false);
    m_boxes.information(mailSentText());
}

QString OptionsDialogController::mailSentText()
{
    return QStringLiteral("Tavsiye postası başarıyla gönderildi.") + QChar(u'\r') +
           QStringLiteral("Giden posta, 'Önemsiz Postalar' klasörüne düşebilir, arkadaşınızı "
                          "bilgilendirin!");
}

QString OptionsDialogController::historyNotDeletedText()
{
    return QStringLiteral("İleti geçmişi silinemedi.");
}

QString OptionsDialogController::settingsNotSavedText()
{
    return QStringLiteral("Ayarlar kaydedilemedi; seçenekleriniz uygulanmadı.") + QChar(u'\r') +
           QStringLiteral("Program klasörüne yazılabildiğinden emin olup yeniden deneyin.");
}
