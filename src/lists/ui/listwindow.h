#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class ListsController;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Kanal Listeleri" / "Channel lists": the user adds, names, turns on and off,
// orders, refreshes and removes lists, and sees what the server last said of each.
// Standard widgets only, so that it wears the look the program gives its dialogs.
class ListWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListWindow)

public:
    struct Options
    {
        bool turkish = false;
        // With a content server of its own the program serves no lists.
        bool contentServerConfigured = false;
        // Makes an address fit to show: no password, no user name.
        std::function<QString(const QString&)> redact;
        // "Play the last channel at start": read and written through these; the box
        // is left out when they are not given. `setResume` answers whether it was kept.
        std::function<bool()> resumeEnabled;
        std::function<bool(bool)> setResume;
    };

    // Says, in the window, where passwords are kept when the desktop's store did not
    // answer.
    void setSecretFallbackShown(bool shown);

    ListWindow(ListsController& lists, Options options, QWidget* parent = nullptr);

    // Reads the lists and their states again; the selection stays where it was.
    void reload();

    // For tests: the list row shown for `id`, or -1.
    int rowOf(const QString& id) const;
    QTreeWidget* table() const { return m_table; }

private:
    QString text(const char* turkish, const char* english) const;
    QString selectedId() const;
    void addAddress();
    void addFile();
    void addProvider();
    void renameSelected();
    void removeSelected();
    void moveSelected(int delta);
    void refreshSelected();
    void itemChanged(QTreeWidgetItem* item, int column);
    void listsChanged();
    void updateButtons();

    ListsController& m_lists;
    Options m_options;
    QLabel* m_note = nullptr;
    QLabel* m_secretNote = nullptr;
    QTreeWidget* m_table = nullptr;
    QPushButton* m_rename = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_remove = nullptr;
    bool m_filling = false;
    bool m_inItemChange = false;
};
