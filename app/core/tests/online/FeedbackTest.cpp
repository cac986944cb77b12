/*
 * Checks the feedback service against the shared test server. Input checks and upload names are
 * tested as plain functions. Full reports are then sent through SvFeedback and through the
 * SvFeedbackFlow window model. Each networked test builds a TestAppFolder whose configuration
 * points the feedback URL at a backend path such as refuse4, and then reads back what the backend
 * recorded. Sending is asynchronous, so each of these tests spins the event loop with spinUntil
 * until the delegate or the view reports an end.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "OnlineTest.h"
#include "online/SvFeedback.h"
#include "online/SvFeedbackFlow.h"
#include "platform/SvCommon.h"

namespace {

// Delegate that collects each result passed to feedbackOver. Its destructor unregisters it from
// the shared instance, because each test keeps it as a local object that ends with the test.
class Outcome : public SvFeedbackDelegate {
public:
    ~Outcome() override { SvFeedback::sharedInstance().forgetDelegate(this); }
    void feedbackOver(int result) override { results.append(result); }
    QList<int> results;
};

TEST(FeedbackInput, AddressAndMessageAreChecked)
{
    // A default QString is the tip expected for acceptable input, so an empty result means the
    // input passed.
    const QString ok;
    const QString empty = SvFeedback::kEmptyInput;
    const QString invalid = SvFeedback::kInvalidEmail;
    struct Case {
        const char *email;
        const char *message;
        QString tip;
    } cases[] = {
        {"  user.name@mail.example.org\t", "It found my messages.", ok},
        {"a_b@c.de", "x", ok},
        {"", "text", empty},
        {"   ", "text", empty},
        {"user@example.org", " \r\n\t \n", empty},
        {"user@examplecom", "text", invalid}, /* no dot after the at sign */
        {"user@example.", "text", invalid},
        {"user@@example.org", "text", invalid},
        {".user@example.org", "text", invalid},
        {"us er@example.org", "text", invalid},
    };
    // Spaces and tabs around an address are accepted (first case), but an address or message of
    // only whitespace counts as empty. The streamed pair names the failing case.
    for (const Case &c : cases)
        EXPECT_EQ(SvFeedback::checkInput(c.email, c.message), c.tip) << c.email << " / " << c.message;
}

TEST(FeedbackInput, UploadNamesCarryWeekYearDayOfYearSiteAndDigest)
{
    // The folder is needed so that the configuration supplies the site name TestSite, which
    // appears in every expected name.
    TestAppFolder app({});
    QFile file(app.root() + "/report.txt");
    file.open(QIODevice::WriteOnly);
    file.write("abc");
    file.close();
    // Expected upper-case hex digest of the file's contents; it forms the last part of each name.
    const QString md5 = "900150983CD24FB0D6963F7D28E17F72";
    struct Case {
        QDateTime when;
        QString name;
    } cases[] = {
        {QDateTime(QDate(2026, 1, 5), QTime(7, 8, 9)), "20260105070809_PhoneSalvageForMac_TestSite_" + md5},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)), "202612365235958_PhoneSalvageForMac_TestSite_" + md5},
        /* The last days of 2024 belong to the first week of 2025. */
        {QDateTime(QDate(2024, 12, 30), QTime(12, 0, 0)), "202512365120000_PhoneSalvageForMac_TestSite_" + md5},
    };
    // Names are the week year, two digits matching the month, the day of year, then hhmmss. For
    // example, 2024-12-30 12:00:00 gives 2025, 12, 365, 120000: that Monday is in week 1 of 2025
    // and is day 365 of the leap year 2024.
    for (const Case &c : cases)
        EXPECT_EQ(SvFeedback::uploadName(file.fileName(), c.when), c.name);
}

class Feedback : public ::testing::Test {
protected:
    // Configuration entries for a TestAppFolder: the site id, the feedback URL at the given
    // backend path and the upload URL. Both URLs come from the shared server, so they carry its
    // random port.
    QByteArray config(const QString &feedbackPath)
    {
        return configEntry("Version", "3.1.4.1") + "<key>Site ID</key><integer>7</integer>\n" +
               configEntry("Url_Feedback", server().url(feedbackPath)) +
               configEntry("Url_FeedbackUpload", server().url("/backend/upload"));
    }
    // Returns the backend feedback records whose email field equals the given text. Records from
    // earlier tests stay in the shared server, so each test uses its own address to keep them
    // apart.
    QList<QJsonObject> reportsTo(const QString &path)
    {
        QList<QJsonObject> result;
        for (const QJsonObject &report : server().records("feedback"))
            if (report["email"].toString() == path)
                result.append(report);
        return result;
    }
};

TEST_F(Feedback, AReportRefusedFourTimesIsAcceptedTheFifthWithTheUploadIdentifiers)
{
    TestAppFolder app(config("/backend/feedback/refuse4"));
    QFile attachment(app.root() + "/scan.log");
    attachment.open(QIODevice::WriteOnly);
    attachment.write("scan details");
    attachment.close();
    // Uploads recorded by earlier tests are counted first, so that only this test's upload is
    // examined below.
    const qsizetype uploadsBefore = server().records("upload").size();

    Outcome outcome;
    SvFeedback::sharedInstance().feedBackWithEmail("refuse4@example.org", " Thanks \n", {attachment.fileName()},
                                                   &outcome);
    // Waits for the delegate's callback; a timeout fails the test instead of hanging it.
    ASSERT_TRUE(spinUntil([&] { return !outcome.results.isEmpty(); }));
    EXPECT_EQ(outcome.results, QList<int>{0});
    EXPECT_EQ(SvFeedback::sharedInstance().feedbackRes(), 0);

    QList<QJsonObject> uploads = server().records("upload").mid(uploadsBefore);
    ASSERT_EQ(uploads.size(), 1);
    // The upload carries the name uploadName builds: 13 to 15 digits of date, the product and
    // site, and a 32-digit hex digest.
    EXPECT_TRUE(QRegularExpression("^\\d{13,15}_PhoneSalvageForMac_TestSite_[0-9A-F]{32}$")
                    .match(uploads[0]["name"].toString())
                    .hasMatch())
        << uploads[0]["name"].toString().toStdString();
    EXPECT_TRUE(uploads[0]["type"].toString().startsWith("multipart/form-data"));

    // Four refusals plus the accepted attempt make five records. Only the last is checked, for its
    // attempt number, kind, the untrimmed message and an upload identifier.
    QList<QJsonObject> attempts = reportsTo("refuse4@example.org");
    ASSERT_EQ(attempts.size(), 5);
    const QJsonObject &last = attempts.last();
    EXPECT_EQ(last["attempt"].toInt(), 5);
    EXPECT_EQ(last["kind"].toInt(), 151);
    EXPECT_EQ(last["message"].toString(), " Thanks \n") << "sent as typed";
    EXPECT_TRUE(last["uploads"].toString().startsWith("UP-"));
}

TEST_F(Feedback, FiveRefusalsEndInFailureWithoutASixthAttempt)
{
    TestAppFolder app(config("/backend/feedback/refuse9"));
    Outcome outcome;
    SvFeedback::sharedInstance().feedBackWithEmail("refuse9@example.org", "hello", {}, &outcome);
    ASSERT_TRUE(spinUntil([&] { return !outcome.results.isEmpty(); }));
    // Result 1 marks failure and exactly five records are expected. With no attachments, the last
    // record's uploads field is empty.
    EXPECT_EQ(outcome.results, QList<int>{1});
    EXPECT_EQ(reportsTo("refuse9@example.org").size(), 5);
    EXPECT_EQ(reportsTo("refuse9@example.org").last()["uploads"].toString(), "");
}

TEST_F(Feedback, TheWindowFlowChecksSendsAndShowsTheOutcome)
{
    struct Case {
        const char *path;
        bool sent;
    } cases[] = {{"/backend/feedback/refuse2", true}, {"/backend/feedback/refuse7", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        TestAppFolder app(config(c.path));
        const QString email = QString(c.path).section('/', -1) + "@example.org";
        int changes = 0;
        // The flow calls this back on each view change; the tip, the sending page and the outcome
        // make at least three.
        SvFeedbackFlow flow([&] { changes++; });

        // An address without a dot after the at sign gets the invalid-email tip and leaves input
        // enabled.
        flow.submit("user@example", "text");
        EXPECT_EQ(flow.view().page, SvFeedbackView::kTip);
        EXPECT_EQ(flow.view().tip, SvFeedback::kInvalidEmail);
        EXPECT_TRUE(flow.view().inputEnabled);

        flow.submit(email, "It works");
        EXPECT_EQ(flow.view().page, SvFeedbackView::kSending);
        EXPECT_FALSE(flow.view().inputEnabled);
        EXPECT_TRUE(flow.view().sendingText.startsWith("Sending"));
        // Sending ends either with a request to close the window (success) or with input enabled
        // again (failure).
        ASSERT_TRUE(spinUntil([&] { return flow.view().closeRequested || flow.view().inputEnabled; }));
        if (c.sent) {
            EXPECT_TRUE(flow.view().closeRequested);
            EXPECT_EQ(flow.view().successMessage, SvFeedback::kSent);
        } else {
            EXPECT_EQ(flow.view().page, SvFeedbackView::kTip);
            EXPECT_EQ(flow.view().tip, SvFeedback::kFailed);
            EXPECT_EQ(flow.view().buttonTitle, "Try again");
        }
        EXPECT_GE(changes, 3);
        // Two refusals then success give three records; seven refusals stop at five attempts.
        EXPECT_EQ(reportsTo(email).size(), c.sent ? 3 : 5);
    }
}

} // namespace
