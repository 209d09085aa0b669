#include "options/messengerintegration.h"

#include "base/browserpane.h"
#include "base/messageboxes.h"
#include "base/programstate.h"
#include "options/messengerwindows.h"
#include "options/recommendationrequest.h"

MessengerIntegration::MessengerIntegration(ProgramState& state, BrowserPane* recommendPane,
                                           MessageBoxes& boxes, MessengerWindows& windows,
                                           std::unique_ptr<Messenger> msn, QObject* parent)
    : QObject(parent), m_state(state), m_recommendPane(recommendPane), m_boxes(boxes),
      m_windows(windows), m_msn(std::move(msn))
{
    if (recommendPane) {
        connect(recommendPane, &BrowserPane::statusTextChange, this,
                &MessengerIntegration::onStatusTextChange);
        connect(recommendPane, &BrowserPane::titleChange, this,
                &MessengerIntegration::onTitleChange);
    }
}

MessengerIntegration::~MessengerIntegration() = default;

void MessengerIntegration::setMessenger(std::unique_ptr<Messenger> msn)
{
    m_msn = std::move(msn);
}

void MessengerIntegration::publishNowPlaying(const NowPlaying& line)
{
    ::publishNowPlaying(m_windows, line);
}

void MessengerIntegration::publishCaption(const QString& caption)
{
    publishNowPlaying(NowPlaying::programme(caption));
}

void MessengerIntegration::clearNowPlaying()
{
    publishNowPlaying(NowPlaying::cleared());
}

void MessengerIntegration::publishAccordingToSetting(const QString& caption)
{
    publishNowPlaying(NowPlaying::forSetting(m_state.showNowPlaying, caption));
}

QString MessengerIntegration::questionText(bool turkish)
{
    if (turkish)
        return QStringLiteral("Msn listenizde bulunan ve engelli olmayan kişilere") + QChar(u'\r') +
               QStringLiteral("tavsiye postası gönderilecek. Onaylıyor musunuz?");
    return QStringLiteral("Are you want to send a advice e-mail") + QStringLiteral("\r\n") +
           QStringLiteral(" to your MSN friends ?");
}

QString MessengerIntegration::errorText(std::int32_t code, bool turkish)
{
    return QString::number(code) +
           (turkish
                ? QStringLiteral(":Bir hata oluştu ve gönderilemedi! (Messenger açık olmalıdır)")
                : QStringLiteral(":Error! (Msn Messenger must be online)"));
}

QString MessengerIntegration::thanksText()
{
    return QStringLiteral("Teşekkürker, tavsiye postalarınız") + QChar(u'\r') +
           QStringLiteral("en kısa sürede ulaştırılacaktır.");
}

void MessengerIntegration::showError(std::int32_t code)
{
    m_boxes.information(errorText(code, m_state.isTurkish()));
}

void MessengerIntegration::recommendToContacts()
{
    if (!m_boxes.question(questionText(m_state.isTurkish())))
        return;

    // Awaiting from here on, even if nothing can be sent.
    m_state.recommendIdle = false;

    if (!m_msn || !m_recommendPane) {
        showError(Messenger::kNoObjectError);
        return;
    }
    const auto contacts = m_msn->myContacts();
    if (!contacts.ok()) {
        showError(contacts.error);
        return;
    }
    const auto sender = m_msn->mySigninName();
    if (!sender.ok()) {
        showError(sender.error);
        return;
    }

    QString recipients;
    for (const MessengerContact& contact : *contacts.value) {
        if (contact.blocked)
            continue;
        recipients += contact.signinName;
        recipients += QLatin1Char(';');
    }

    m_recommendPane->navigate(RecommendationRequest::address(
        m_state.bases.content, m_state.language, m_state.country, *sender.value, recipients));
}

void MessengerIntegration::onStatusTextChange(const QString& text)
{
    // Every empty status text while awaiting thanks the user again; the flag
    // stays as it is until the page's title empties.
    if (text.isEmpty() && !m_state.recommendIdle)
        m_boxes.information(thanksText());
}

void MessengerIntegration::onTitleChange(const QString& text)
{
    if (text.isEmpty() && !m_state.recommendIdle)
        m_state.recommendIdle = true;
}
