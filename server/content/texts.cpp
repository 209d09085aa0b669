/*
 * Holds every text the pages show in one table, each as an id with a Turkish and an English form,
 * and returns them by id. A hash from id to table row is built once, on first use, and serves both
 * known() and text(); all() hands out the table itself in written order. text() decodes the chosen
 * form from UTF-8. For an id the table lacks, it logs a warning and returns the id in square
 * brackets, so the gap shows on the page instead of anything failing.
 */
#include "content/texts.h"

#include <QHash>
#include <QLoggingCategory>

namespace zavrek::server::texts {

namespace {

// "%1", "%n" and "%s" are filled in by the server ("%1") or by the page's script
// ("%n", "%s"); a text holds the same ones in both languages.
const QList<Text> table = {
    // The menu.
    {"menu.radioGroup", "Radyo", "Radio"},
    {"menu.televisionGroup", "Televizyon", "Television"},
    {"menu.radioBadge", "RADYO", "RADIO"},
    {"menu.count", "%1 kanal", "%1 channels"},
    {"menu.findPlaceholder", "Kanal ara…  ( / )", "Find a channel…  ( / )"},
    {"menu.findLabel", "Kanal ara (/ veya Ctrl+F)", "Find a channel (/ or Ctrl+F)"},
    {"menu.channels", "Kanallar", "Channels"},
    {"menu.noMatch", "Aramaya uyan kanal yok.", "No channel matches."},
    {"menu.empty", "Kanal listesi şu anda boş.", "The channel list is empty."},
    {"menu.star", "Favorilere ekle / çıkar (F)", "Add to / remove from favourites (F)"},
    {"menu.favourites", "★ Favoriler", "★ Favourites"},
    {"menu.recent", "Son izlenenler", "Recently played"},
    {"menu.found", "%n kanal bulundu", "%n channels found"},
    {"menu.staleMinutes", "%n dakika önce güncellendi", "updated %n minutes ago"},
    {"menu.staleHours", "%n saat önce güncellendi", "updated %n hours ago"},
    {"menu.staleNever", "henüz güncellenmedi", "not updated yet"},
    {"menu.staleFailed", "son deneme başarısız: %1", "the last try failed: %1"},
    // The player.
    {"player.notFound", "Kanal bulunamadı", "Channel not found"},
    {"player.pickOne", "Menüden bir kanal seçin.", "Pick a channel in the menu."},
    {"player.noSuchChannel", "“%1” adlı kanal listede yok. Menüden yeniden seçin.",
     "There is no channel “%1”. Pick one in the menu again."},
    {"player.opening", "Yayın açılıyor…", "Opening the stream…"},
    {"player.failed", "Yayına şu anda ulaşılamıyor", "The stream cannot be reached"},
    {"player.retry", "%s saniye sonra yeniden denenecek (deneme %n).",
     "Trying again in %s seconds (attempt %n)."},
    {"player.unsupported", "Biçim desteklenmiyor", "Format not supported"},
    {"player.unsupportedWhy", "Bu yayının biçimi bu oynatıcıda açılamıyor.",
     "This stream's format cannot be played here."},
    {"player.buffering", "Arabelleğe alınıyor…", "Buffering…"},
    {"player.playPause", "Oynat / duraklat (Boşluk)", "Play / pause (Space)"},
    {"player.mute", "Sessiz / sesli (M)", "Mute (M)"},
    {"player.volume", "Ses düzeyi (Yukarı / Aşağı)", "Volume (Up / Down)"},
    {"player.live", "CANLI", "LIVE"},
    {"player.controls", "Oynatıcı denetimleri", "Player controls"},
    {"player.unmute", "Sesi açmak için tıklayın", "Click for sound"},
    // Conversion of what the engine cannot decode, shown by the player.
    {"convert.converting", "Yayın dönüştürülüyor…", "Converting the stream…"},
    {"convert.slow", "%s biçimindeki bu yayın bu bilgisayarda yeterince hızlı dönüştürülemiyor.",
     "This channel uses %s, and this computer cannot convert it fast enough."},
    {"convert.slowTitle", "Bu bilgisayar için fazla ağır", "Too heavy for this computer"},
    {"convert.unusable", "Yayında oynatılabilecek görüntü ya da ses yok.",
     "The stream has no picture or sound that can be played."},
    {"convert.busy",
     "Sunucu şu anda daha fazla yayını dönüştüremiyor. Biraz sonra yeniden deneyin.",
     "The server cannot convert more streams right now. Try again in a while."},
    {"convert.external", "Harici oynatıcıda aç", "Open in an external player"},
    {"convert.noExternal", "Yüklü bir harici oynatıcı (mpv, VLC, Celluloid) bulunamadı.",
     "No external player (mpv, VLC, Celluloid) is installed."},
    // The ticker.
    {"ticker.welcome", "Zavrek Media Center'a hoş geldiniz! Menüden bir kanal seçin.",
     "Welcome to Zavrek Media Center! Pick a channel in the menu."},
    {"ticker.colours", "Renk temasını pencerenin üstündeki oklarla değiştirebilirsiniz.",
     "Change the colour theme with the arrows at the top of the window."},
    {"ticker.label", "Kayan yazı", "Ticker"},
    {"ticker.hold", "H tuşu kayan yazıyı durdurur ya da sürdürür.",
     "The H key holds or resumes the ticker."},
    // The banner's promotions.
    {"banner.oneWindow", "Canlı TV ve radyo, tek pencerede", "Live TV and radio in one window"},
    {"banner.oneWindowMore", "Sağdaki menüden bir kanal seçin; yayın hemen başlar.",
     "Pick a channel in the menu on the right; it starts at once."},
    {"banner.fullScreen", "Tam ekran keyfi", "Enjoy it full screen"},
    {"banner.fullScreenMore", "“Tam Ekran” düğmesine basın, Esc ile geri dönün.",
     "Press “Tam Ekran” for full screen and Esc to come back."},
    {"banner.announcements", "Duyuruları kaçırmayın", "Never miss an announcement"},
    {"banner.announcementsMore", "Yeni duyurular ekranın köşesinde belirir ve arşivde saklanır.",
     "New announcements pop up in the corner and are kept in the archive."},
    {"banner.slide", "tanıtım", "slide"},
    {"banner.carousel", "atlıkarınca", "carousel"},
    {"banner.promotions", "Tanıtımlar", "Promotions"},
    {"banner.hold", "Tanıtımları durdur (H)", "Hold the promotions (H)"},
    // The welcome pane in the centre.
    {"centre.welcome", "Hoş geldiniz", "Welcome"},
    {"centre.ready", "<b>%1 kanal</b> hazır. Sağdaki menüden birini seçin.",
     "<b>%1 channels</b> are ready. Pick one in the menu on the right."},
    {"centre.groups", "Televizyon ve radyo kanalları gruplar halinde.",
     "TV and radio channels, sorted into groups."},
    {"centre.fullScreen", "Tam ekran için “Tam Ekran” düğmesi, çıkmak için Esc.",
     "“Tam Ekran” goes full screen, Esc comes back."},
    {"centre.colours", "Pencerenin rengini üstteki oklarla değiştirin.",
     "Change the window's colour with the arrows at the top."},
    {"centre.ownList",
     "Kendi kanal listeniz için “Listeler” düğmesine basın (Ctrl+L) ya da sağlayıcınızın "
     "bağlantısını pencereye sürükleyin.",
     "For a channel list of your own, press “Listeler” (Ctrl+L) or drop your provider's link on "
     "the window."},
    // About.
    {"about.what", "İnternet televizyonu, radyo ve video yayınları için masaüstü oynatıcı.",
     "A desktop player for internet television, radio and video streams."},
    {"about.pages",
     "Bu sayfalar Zavrek'in kendi içerik sunucusundan gelir; HLS oynatımı hls.js ile.",
     "These pages come from Zavrek's own content server; HLS playback by hls.js."},
    // The panes shown when a page cannot be loaded.
    {"error.bannerTitle", "Bu alan şu anda yüklenemedi", "This area could not be loaded"},
    {"error.bannerMore", "Bağlantınızı kontrol edin; bir kanal seçtiğinizde yeniden denenir.",
     "Check your connection; it is tried again when you pick a channel."},
    {"error.menuTitle", "Menü yüklenemedi", "The menu could not be loaded"},
    {"error.menuMore", "İçerik sunucusuna şu anda ulaşılamıyor.",
     "The content server cannot be reached right now."},
    {"error.menuRetry", "Yeniden dene", "Try again"},
    {"error.playerTitle", "Oynatıcı açılamadı", "The player could not be opened"},
    {"error.playerMore", "Menüden kanalı yeniden seçin.", "Pick the channel in the menu again."},
    // Why a list or a guide could not be fetched or read: under the list's heading
    // in the menu and in the program's list window.
    {"list.notWeb", "adres bir http veya https adresi değil",
     "the address is not an http or https address"},
    {"list.unreachable", "sunucuya ulaşılamadı: %1", "could not reach the server: %1"},
    {"list.noAnswer", "sunucu %1 saniyede yanıt vermedi",
     "the server did not answer within %1 seconds"},
    {"list.tooSlow", "indirme %1 dakikada bitmedi",
     "the download did not finish within %1 minutes"},
    {"list.stalled", "sunucu yanıtın ortasında %1 saniye sustu",
     "the server stopped sending for %1 seconds"},
    {"list.wrongLogin", "kullanıcı adı veya şifre yanlış (HTTP %1)",
     "the user name or password is wrong (HTTP %1)"},
    {"list.notThere", "adres sunucuda yok (HTTP %1)", "the address is not on the server (HTTP %1)"},
    {"list.serverFailed", "sunucu bir hata verdi (HTTP %1)", "the server failed (HTTP %1)"},
    {"list.refused", "sunucu isteği geri çevirdi (HTTP %1)",
     "the server refused the request (HTTP %1)"},
    {"list.badRedirect", "sunucu geçersiz bir adrese yönlendirdi",
     "the server redirected to an address that is not http(s)"},
    {"list.redirectedInside", "sunucu bu bilgisayardaki veya yerel ağdaki bir adrese yönlendirdi",
     "the server redirected to an address on this computer or the local network"},
    {"list.redirectLoop", "sunucu bir yönlendirme döngüsüne girdi",
     "the server redirects in a circle"},
    {"list.tooManyRedirects", "%1 yönlendirmeden fazlası", "more than %1 redirects"},
    {"list.tooLargeSaid", "yanıt %1 MB, sınır %2 MB",
     "the answer is %1 MB, more than the %2 MB allowed"},
    {"list.tooLarge", "yanıt %1 MB sınırını aşıyor", "the answer is larger than the %1 MB allowed"},
    {"list.brokeOff", "yanıt yarıda kesildi: %1", "the answer broke off: %1"},
    {"list.cannotKeep", "kopya yazılamıyor: %1", "cannot write the copy: %1"},
    {"list.guideTooLarge", "rehber açılınca %1 MB sınırını aşıyor",
     "unpacked, the guide is larger than the %1 MB allowed"},
    {"list.guideCut", "rehber yarım geldi", "the guide arrived cut short"},
    {"list.emptyAnswer", "sunucu boş bir yanıt verdi", "the server sent an empty answer"},
    {"list.webPage", "adres %1 yerine bir web sayfası verdi (bir giriş sayfası olabilir)",
     "the address gave a web page (perhaps a login page), not %1"},
    {"list.jsonError", "sunucu %1 yerine bir hata iletisi (JSON) verdi",
     "the server sent an error message (JSON), not %1"},
    {"list.notText", "yanıt metin değil, %1 olamaz", "the answer is not text, so not %1"},
    {"list.notThis", "yanıt bir %1 değil", "the answer is not %1"},
    {"list.aList", "kanal listesi", "a channel list"},
    {"list.aGuide", "program rehberi", "a programme guide"},
    {"list.noChannelInAnswer", "yanıtta hiç kanal yok", "there is no channel in the answer"},
    {"list.brokenPack", "sıkıştırılmış liste bozuk", "the compressed list is broken"},
    {"list.noChannelInList", "listede hiç kanal yok", "there is no channel in the list"},
    {"list.unreadable", "dosya okunamıyor: %1", "cannot read the file: %1"},
};

const QHash<QString, qsizetype>& index()
{
    // An immediately called lambda fills a function-local static. The hash is therefore made once,
    // on the first call from any thread, and only read after that.
    static const QHash<QString, qsizetype> byId = [] {
        QHash<QString, qsizetype> out;
        // Each value is the row's position, so text() reads table[i] directly; the table is const,
        // so positions cannot go stale. The ids are plain ASCII, so Latin-1 reads them unchanged.
        // An id written twice would keep the later row's index, and the earlier row could then be
        // reached only through all().
        for (qsizetype i = 0; i < table.size(); ++i)
            out.insert(QString::fromLatin1(table[i].id), i);
        return out;
    }();
    return byId;
}

} // namespace

const QList<Text>& all()
{
    // The same list the hash indexes, in written order: menu, player, conversion, ticker, banner,
    // centre, about, error and list texts. Placeholders are still unfilled.
    return table;
}

bool known(const QString& id)
{
    // An exact, case-sensitive match; unlike text(), it logs nothing for an unknown id.
    return index().contains(id);
}

QString text(const QString& id, Language lang)
{
    const auto it = index().constFind(id);
    if (it == index().constEnd()) {
        // Nothing is remembered between calls, so every call with an unknown id logs again.
        qWarning("no page text called %s", qUtf8Printable(id));
        // A mistyped "menu.cont" gives "[menu.cont]" in either language, so the missing text shows
        // where it should have been.
        return u'[' + id + u']';
    }
    const Text& t = table[*it];
    // Any value other than Language::Turkish gets the English form. Forms are decoded as UTF-8
    // because the Turkish ones hold letters such as "ş" and "ğ" outside ASCII. Placeholders come
    // back as written: "menu.count" in English gives "%1 channels" for the caller to fill.
    return QString::fromUtf8(lang == Language::Turkish ? t.turkish : t.english);
}

LocalisedText both(const QString& id)
{
    // Two separate lookups, Turkish first, then English. An unknown id therefore logs two warnings
    // and gives "[id]" in both forms.
    return {text(id, Language::Turkish), text(id, Language::English)};
}

} // namespace zavrek::server::texts
