/*
 * Builds the channel-list dialog and keeps its table in step with the ListsController. Each list
 * button and row check box hands its request to the controller and never edits the table itself.
 * The controller's changed signal then makes reload rebuild every row from the controller's lists
 * and states. While reload runs, m_filling stops the table's own itemChanged signals from being
 * sent back as user toggles, and reload makes the row with the previously selected id current
 * again. updateButtons derives the buttons' enabled states from the current row's stored id and
 * movable flag, and runs after each rebuild and each change of current row.
 */
#include "lists/ui/listwindow.h"

#include "lists/listscontroller.h"
#include "lists/liststatustext.h"
#include "lists/openedaddresses.h"
#include "lists/userlists.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Column indexes of the table, in the order of the header labels set in the constructor.
// ColumnCount is the number of columns, so a new column goes before it.
enum Column
{
    NameColumn,
    SourceColumn,
    ChannelsColumn,
    UpdatedColumn,
    ErrorColumn,
    ColumnCount
};
// Data roles kept on the Name column of each row. idRole holds the list id that every action looks
// up. movableRole says whether the row may be renamed, moved or removed.
constexpr int idRole = Qt::UserRole;
constexpr int movableRole = Qt::UserRole + 1;
} // namespace

ListWindow::ListWindow(ListsController& lists, Options options, QWidget* parent)
    : QDialog(parent), m_lists(lists), m_options(std::move(options))
{
    setWindowTitle(text("Kanal Listeleri", "Channel lists"));
    setAccessibleName(windowTitle());

    auto* layout = new QVBoxLayout(this);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("contentServerNote"));
    m_note->setWordWrap(true);
    // Shown only when Options says a content server is configured. It stays fixed for the window's
    // life.
    m_note->setVisible(m_options.contentServerConfigured);
    m_note->setText(text("Bir içerik sunucusu (content-server=) ayarlı: listeler yalnızca o "
                         "ayar olmadan menüde görünür.",
                         "A content server (content-server=) is configured: lists show in the "
                         "menu only without it."));
    layout->addWidget(m_note);
    m_secretNote = new QLabel(this);
    m_secretNote->setObjectName(QStringLiteral("secretNote"));
    m_secretNote->setWordWrap(true);
    m_secretNote->setText(text("Masaüstünün parola deposu yanıt vermedi: şifreler program "
                               "klasöründe yalnızca sizin okuyabildiğiniz bir dosyada tutuluyor.",
                               "The desktop's password store did not answer: passwords are kept "
                               "in a file of the program folder that only you can read."));
    // Hidden until setSecretFallbackShown(true) is called.
    m_secretNote->hide();
    layout->addWidget(m_secretNote);

    m_table = new QTreeWidget(this);
    m_table->setRootIsDecorated(false);
    m_table->setColumnCount(ColumnCount);
    m_table->setHeaderLabels({text("Liste", "List"), text("Kaynak", "Source"),
                              text("Kanallar", "Channels"), text("Güncelleme", "Updated"),
                              text("Son hata", "Last error")});
    m_table->setAccessibleName(text("Kanal listeleri", "Channel lists"));
    m_table->setAccessibleDescription(text("Boşluk tuşu seçili listeyi açar ya da kapatır.",
                                           "Space turns the selected list on or off."));
    m_table->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->setMinimumSize(720, 220);
    layout->addWidget(m_table);
    // itemChanged fires for check-box toggles and also for programmatic edits of any column. The
    // itemChanged slot filters out the latter.
    connect(m_table, &QTreeWidget::itemChanged, this, &ListWindow::itemChanged);
    // Every controller change arrives here and rebuilds the table, including the changes this
    // window causes.
    connect(&m_lists, &ListsController::changed, this, &ListWindow::listsChanged);
    connect(m_table, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });

    auto* adding = new QHBoxLayout;
    // Makes one button on the given row, with its text in the window's language. The accessible
    // name drops the mnemonic '&' and the ellipsis: 'Add &address…' becomes 'Add address'.
    // autoDefault is off so that no list button becomes the dialog's default for Enter. A null
    // slot leaves the connection to the caller.
    auto button = [this](QBoxLayout* row, const char* turkish, const char* english,
                         void (ListWindow::*slot)()) {
        auto* b = new QPushButton(text(turkish, english), this);
        b->setAccessibleName(b->text().remove(QLatin1Char('&')).remove(QStringLiteral("…")));
        b->setAutoDefault(false);
        if (slot)
            connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    button(adding, "&Adres ekle…", "Add &address…", &ListWindow::addAddress);
    button(adding, "&Dosya ekle…", "Add &file…", &ListWindow::addFile);
    button(adding, "&Sağlayıcı girişi ekle…", "Add &provider login…", &ListWindow::addProvider);
    adding->addStretch();
    layout->addLayout(adding);

    auto* editing = new QHBoxLayout;
    m_rename = button(editing, "Adını &değiştir…", "Re&name…", &ListWindow::renameSelected);
    // The move buttons need a direction, which a void() member pointer cannot carry. So they get
    // no slot here and are connected to lambdas below.
    m_up = button(editing, "&Yukarı", "Move &up", nullptr);
    m_down = button(editing, "A&şağı", "Move do&wn", nullptr);
    connect(m_up, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveSelected(1); });
    m_refresh = button(editing, "&Yenile", "&Refresh", &ListWindow::refreshSelected);
    m_remove = button(editing, "&Kaldır", "Re&move", &ListWindow::removeSelected);
    editing->addStretch();
    layout->addLayout(editing);

    // The check box exists only when both resume callbacks are given.
    if (m_options.resumeEnabled && m_options.setResume) {
        auto* resume = new QCheckBox(
            text("Açılışta son izlenen kanalı &oynat", "&Play the last channel at start"), this);
        resume->setObjectName(QStringLiteral("resumeLastChannel"));
        resume->setChecked(m_options.resumeEnabled());
        connect(resume, &QCheckBox::toggled, this, [this, resume](bool on) {
            // When setResume reports that the setting was not kept, the box is turned back under a
            // signal blocker. Without the blocker, setResume would be called again with the old
            // value. A warning is shown afterwards.
            if (m_options.setResume(on))
                return;
            const QSignalBlocker quiet(resume);
            resume->setChecked(!on);
            QMessageBox::warning(this, windowTitle(),
                                 text("Ayar zavrek.conf dosyasına yazılamadı.",
                                      "The setting could not be written to zavrek.conf."));
        });
        layout->addWidget(resume);
    }

    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(text("Kapat", "Close"));
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(close);

    // First fill of the table. Later fills come through listsChanged.
    reload();
}

void ListWindow::setSecretFallbackShown(bool shown)
{
    m_secretNote->setVisible(shown);
}

QString ListWindow::text(const char* turkish, const char* english) const
{
    // Both arguments are UTF-8 literals, and only the one for the window's language is converted.
    return QString::fromUtf8(m_options.turkish ? turkish : english);
}

QString ListWindow::selectedId() const
{
    // Returns an empty id when no row is current, and callers treat an empty id as nothing
    // selected.
    const QTreeWidgetItem* item = m_table->currentItem();
    return item ? item->data(NameColumn, idRole).toString() : QString();
}

int ListWindow::rowOf(const QString& id) const
{
    // Compares the stored id, not the displayed name, because names can repeat or be renamed.
    for (int i = 0; i < m_table->topLevelItemCount(); ++i)
        if (m_table->topLevelItem(i)->data(NameColumn, idRole).toString() == id)
            return i;
    return -1;
}

void ListWindow::reload()
{
    // Saved before clear(), which deletes the current item. The loop below makes the row with the
    // same id current again.
    const QString selected = selectedId();
    // m_filling stays true until every row is built, so that itemChanged ignores the setCheckState
    // and setText calls below.
    m_filling = true;
    m_table->clear();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const UserList& list : m_lists.lists()) {
        auto* item = new QTreeWidgetItem(m_table);
        item->setData(NameColumn, idRole, list.id);
        // A row is movable only when it was added by the user (not from the conf file) and is not
        // the opened-addresses list. This flag gates renaming, moving and, with one exception,
        // removing.
        item->setData(NameColumn, movableRole,
                      !list.fromConf && list.id != OpenedAddresses::listId());
        item->setText(NameColumn, list.name);
        // The opened addresses are on while there are any; they go with "Remove".
        if (list.id != OpenedAddresses::listId()) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(NameColumn, list.enabled ? Qt::Checked : Qt::Unchecked);
        }
        QString source;
        // Addresses are shown only through redact, so a password or user name in them is not
        // displayed. Without a redact callback, an address shows nothing rather than the raw
        // location. Files show their path unchanged. Provider rows show the redacted server
        // followed by the user name in brackets.
        switch (list.kind) {
        case UserList::Kind::Address:
            source = m_options.redact ? m_options.redact(list.location) : QString();
            break;
        case UserList::Kind::File:
            source = list.location;
            break;
        case UserList::Kind::Provider:
            source = (m_options.redact ? m_options.redact(list.location) : QString()) +
                     QStringLiteral(" (") + list.user + QLatin1Char(')');
            break;
        }
        // Conf-file lists are marked with the file's name after the source.
        if (list.fromConf)
            source += QStringLiteral(" — zavrek.conf");
        item->setText(SourceColumn, source);
        // now is taken once before the loop, so every row's Updated text is measured from the same
        // instant.
        const UserListState state = m_lists.state(list.id);
        item->setText(ChannelsColumn, ListStatusText::channels(state, m_options.turkish));
        item->setText(UpdatedColumn, ListStatusText::updated(state, now, m_options.turkish));
        item->setText(ErrorColumn, ListStatusText::error(state, m_options.turkish));
        if (list.id == selected)
            m_table->setCurrentItem(item);
    }
    // When the previously selected row is gone, or none was selected, the first row becomes
    // current. This way the buttons have a target whenever the table has rows.
    if (!m_table->currentItem() && m_table->topLevelItemCount() > 0)
        m_table->setCurrentItem(m_table->topLevelItem(0));
    m_filling = false;
    // Runs after m_filling is cleared, so the button states reflect the finished table.
    updateButtons();
}

void ListWindow::updateButtons()
{
    QTreeWidgetItem* item = m_table->currentItem();
    // Up needs both the current row and the row above to be movable, and Down needs the same of
    // the row below. So the buttons never offer moving a list past a conf list or the
    // opened-addresses row. Example: with rows [conf, u1, u2] and u1 current, Up is off because
    // row 0 is not movable, and Down is on.
    const bool movable = item && item->data(NameColumn, movableRole).toBool();
    const int row = item ? m_table->indexOfTopLevelItem(item) : -1;
    const bool nextMovable = row >= 0 && row + 1 < m_table->topLevelItemCount() &&
                             m_table->topLevelItem(row + 1)->data(NameColumn, movableRole).toBool();
    const bool previousMovable =
        row > 0 && m_table->topLevelItem(row - 1)->data(NameColumn, movableRole).toBool();
    m_rename->setEnabled(movable);
    m_up->setEnabled(movable && previousMovable);
    m_down->setEnabled(movable && nextMovable);
    m_refresh->setEnabled(item != nullptr);
    // Refresh works on any row. Remove also works on the opened-addresses row, although that row
    // is not movable.
    m_remove->setEnabled(item && (movable || selectedId() == OpenedAddresses::listId()));
}

void ListWindow::listsChanged()
{
    // A change from a row's check box arrives while the table still reports it: that
    // row must outlive the report.
    if (m_inItemChange)
        QMetaObject::invokeMethod(this, &ListWindow::reload, Qt::QueuedConnection);
    else
        reload();
}

void ListWindow::itemChanged(QTreeWidgetItem* item, int column)
{
    // Only check changes in the Name column reach the controller, and rows being built by reload
    // are skipped.
    if (m_filling || column != NameColumn)
        return;
    // Held true for the duration of setEnabled and restored afterwards. A changed signal emitted
    // synchronously from inside setEnabled therefore makes listsChanged defer its reload.
    const QScopedValueRollback inItemChange(m_inItemChange, true);
    m_lists.setEnabled(item->data(NameColumn, idRole).toString(),
                       item->checkState(NameColumn) == Qt::Checked);
}

void ListWindow::addAddress()
{
    bool ok = false;
    const QString address = QInputDialog::getText(this, text("Adres ekle", "Add address"),
                                                  text("Listenin adresi (http veya https):",
                                                       "The list's address (http or https):"),
                                                  QLineEdit::Normal, QString(), &ok)
                                .trimmed();
    // Cancel, or input that is blank after trimming, adds nothing.
    if (!ok || address.isEmpty())
        return;
    // The text must pass UserLists::isAddress (http or https with a host). Otherwise a warning is
    // shown and nothing is added.
    if (!UserLists::isAddress(address)) {
        QMessageBox::warning(
            this, windowTitle(),
            text("Bu bir http veya https adresi değil.", "This is not an http or https address."));
        return;
    }
    // Only kind and location are set. The id and name are left empty for the controller.
    UserList list;
    list.kind = UserList::Kind::Address;
    list.location = address;
    m_lists.add(list);
}

void ListWindow::addFile()
{
    const QString file =
        QFileDialog::getOpenFileName(this, text("Dosya ekle", "Add file"), QString(),
                                     text("Kanal listeleri (*.m3u *.m3u8);;Tüm dosyalar (*)",
                                          "Channel lists (*.m3u *.m3u8);;All files (*)"));
    // An empty path means the file dialog was cancelled.
    if (file.isEmpty())
        return;
    UserList list;
    list.kind = UserList::Kind::File;
    list.location = file;
    m_lists.add(list);
}

void ListWindow::addProvider()
{
    // The dialog lives on the stack and owns every field, so all texts are read after exec returns
    // and before the function ends.
    QDialog dialog(this);
    dialog.setWindowTitle(text("Sağlayıcı girişi ekle", "Add provider login"));
    auto* form = new QFormLayout(&dialog);
    auto* server = new QLineEdit(&dialog);
    server->setPlaceholderText(QStringLiteral("http://sunucu.example:8080"));
    auto* user = new QLineEdit(&dialog);
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    auto* name = new QLineEdit(&dialog);
    const struct
    {
        QLineEdit* field;
        QString label;
    } rows[] = {{server, text("&Sunucu adresi:", "&Server address:")},
                {user, text("&Kullanıcı adı:", "&User name:")},
                {password, text("Ş&ifre:", "&Password:")},
                {name, text("&Listenin adı (isteğe bağlı):", "List &name (optional):")}};
    for (const auto& row : rows) {
        // The accessible name is the label without '&' and without its final colon: '&Server
        // address:' gives 'Server address'.
        row.field->setAccessibleName(QString(row.label).remove(QLatin1Char('&')).chopped(1));
        form->addRow(row.label, row.field);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(text("Ekle", "Add"));
    buttons->button(QDialogButtonBox::Cancel)->setText(text("Vazgeç", "Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString address = server->text().trimmed();
    if (!address.contains(QLatin1String("://")))
        address.prepend(QStringLiteral("http://"));
    // The user name must be non-empty after trimming. The password is checked and stored
    // untrimmed, so spaces in it are kept.
    if (!UserLists::isAddress(address) || user->text().trimmed().isEmpty() ||
        password->text().isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
                             text("Sunucu adresi, kullanıcı adı ve şifre gerekli.",
                                  "The server address, user name and password are needed."));
        return;
    }
    UserList list;
    list.kind = UserList::Kind::Provider;
    list.location = address;
    list.user = user->text().trimmed();
    list.password = password->text();
    // Passed as typed, so an empty or blank name reaches the controller unchanged.
    list.name = name->text();
    m_lists.add(list);
}

void ListWindow::renameSelected()
{
    const QString id = selectedId();
    if (id.isEmpty())
        return;
    bool ok = false;
    // Offers the row's current displayed name as the starting text. A confirmed dialog passes the
    // text as typed, blank included.
    const QString name = QInputDialog::getText(
        this, text("Adını değiştir", "Rename"), text("Listenin adı:", "The list's name:"),
        QLineEdit::Normal, m_table->currentItem()->text(NameColumn), &ok);
    if (ok)
        m_lists.rename(id, name);
}

void ListWindow::removeSelected()
{
    const QString id = selectedId();
    if (id.isEmpty())
        return;
    const QString name = m_table->currentItem()->text(NameColumn);
    // Names the row's displayed name in the question, and only Yes goes on to remove the list.
    const auto answer = QMessageBox::question(
        this, windowTitle(),
        text("\"%1\" listesi, kayıtlı şifresi ve kopyalarıyla birlikte kaldırılsın mı?",
             "Remove the list \"%1\" with its stored password and copies?")
            .arg(name));
    if (answer != QMessageBox::Yes)
        return;
    m_lists.remove(id);
}

void ListWindow::moveSelected(int delta)
{
    // -1 moves the selected list up one place and 1 moves it down one place.
    m_lists.move(selectedId(), delta);
}

void ListWindow::refreshSelected()
{
    const QString id = selectedId();
    if (id.isEmpty())
        return;
    m_lists.refresh(id);
}
