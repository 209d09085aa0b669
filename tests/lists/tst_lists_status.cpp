/*
 * Checks ListStatusText, which turns a UserListState into a channel count, the age of the last
 * update and the last error, in English or Turkish, measured against a fixed now.
 */
#include "lists/liststatustext.h"

#include <QtTest>

class TestListsStatus final : public QObject
{
    Q_OBJECT

private slots:
    void words_data()
    {
        QTest::addColumn<bool>("turkish");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("minutesAgo"); // -1: never updated
        QTest::addColumn<bool>("refreshing");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("updated");

        // A count of -1 means the list was never read.
        QTest::newRow("never read") << false << -1 << -1 << false << "not read yet"
                                    << "never updated";
        QTest::newRow("one channel just now") << false << 1 << 0 << false << "1 channel"
                                              << "updated just now";
        QTest::newRow("minutes") << false << 2 << 1 << false << "2 channels"
                                 << "updated 1 minute ago";
        // Counts take the language's thousands separator, a comma in English and a dot in Turkish,
        // and ages round down to whole units, so 125 minutes reads as 2 hours.
        QTest::newRow("hours") << false << 50000 << 125 << false << "50,000 channels"
                               << "updated 2 hours ago";
        // 3*1440+5 minutes reads as 3 days, and refreshing adds its words after a semicolon.
        QTest::newRow("days, refreshing") << false << 3 << 3 * 1440 + 5 << true << "3 channels"
                                          << "updated 3 days ago; refreshing…";
        QTest::newRow("Turkish hours") << true << 20001 << 3 * 60 + 1 << false << "20.001 kanal"
                                       << "güncellendi: 3 saat önce";
        QTest::newRow("Turkish minutes") << true << 0 << 59 << false << "0 kanal"
                                         << "güncellendi: 59 dakika önce";
        QTest::newRow("Turkish never, refreshing") << true << -1 << -1 << true << "henüz okunmadı"
                                                   << "hiç güncellenmedi; yenileniyor…";
    }

    void words()
    {
        QFETCH(bool, turkish);
        QFETCH(int, channels);
        QFETCH(int, minutesAgo);
        QFETCH(bool, refreshing);
        QFETCH(QString, count);
        QFETCH(QString, updated);
        // A fixed moment keeps the ages independent of the clock.
        const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        UserListState state;
        state.channels = channels;
        state.refreshing = refreshing;
        if (minutesAgo >= 0)
            state.updated = now.addSecs(-60 * minutesAgo - 30);
        QCOMPARE(ListStatusText::channels(state, turkish), count);
        QCOMPARE(ListStatusText::updated(state, now, turkish), updated);
        // With no lastError set, there is no error text.
        QVERIFY(ListStatusText::error(state, turkish).isEmpty());
        // The server's reason comes in both languages; the window shows its own.
        state.lastError = {QStringLiteral("sunucu çöktü"), QStringLiteral("it broke")};
        QCOMPARE(ListStatusText::error(state, turkish),
                 turkish ? QStringLiteral("son deneme başarısız: sunucu çöktü")
                         : QStringLiteral("the last try failed: it broke"));
    }
};

QTEST_GUILESS_MAIN(TestListsStatus)
#include "tst_lists_status.moc"
