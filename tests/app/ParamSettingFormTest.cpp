// The parameter dialog, opened with the settings button: what it shows, what Ok and Cancel take
// and write, refused edits, the folder chooser, the device dialogs and the WiFi scope's address.

#include "analysis/TFiberAnalyzer.h"
#include "app/UserPreferences.h"
#include "tests/app/DialogFixture.h"
#include "tests/support/FakeCameras.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <sys/stat.h>

namespace
{
constexpr int WaitMs = 8000;

// Values that are all different from the defaults, a percentage with decimals among them.
const QByteArray HandEdited =
    "Scope X\r\n100,110,70,150,2.500000,6.000000\r\n4\r\n\r\n\r\n1\r\n/data/images\r\n";

class ParamSettingFormTest : public DialogTest
{
protected:
    static void SetUpTestSuite() { fakecams::Register(); }
    void TearDown() override
    {
        DialogTest::TearDown();
        fakecams::RemoveAll();
    }

    // Fields of the analyzer that the dialog edits, in file order.
    static std::vector<double> Fields(const TFiberAnalyzer& a)
    {
        return {double(a.LowerThreshold),   double(a.UpperThreshold),    double(a.CoreCladThreshold),
                double(a.ContactThreshold), double(a.CoreDefectPercent), double(a.CladDefectPercent),
                double(a.CaptureCount),     double(a.ShowCounts)};
    }
};

// An HTTP server on 127.0.0.1 that asks for Basic credentials and records the ones it gets.
class AuthServer : public QObject
{
public:
    AuthServer()
    {
        connect(&Server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = Server_.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { Read(s); });
        });
    }
    bool Listen() { return Server_.listen(QHostAddress::LocalHost, 0); }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(Server_.serverPort()); }
    QList<QByteArray> Credentials; // base64 of "user:password", one per authorised request

private:
    void Read(QTcpSocket* s)
    {
        const QByteArray head = s->readAll().toLower();
        const qsizetype at = head.indexOf("authorization: basic ");
        if (at < 0)
        {
            s->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"scope\"\r\n"
                     "Content-Length: 0\r\n\r\n");
            return;
        }
        const qsizetype start = at + qsizetype(qstrlen("authorization: basic "));
        Credentials << head.mid(start, head.indexOf("\r\n", start) - start);
        s->write("HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n");
    }
    QTcpServer Server_;
};
} // namespace

TEST_F(ParamSettingFormTest, ShowsTheSettingsAndOkWithoutChangesWritesTheSameFile)
{
    WriteFile("SystemSetting.ini", HandEdited);
    Build();
    RunParamDialog([&](TParamSettingForm& p) {
        EXPECT_EQ(p.windowTitle(), "Parameter Setting");
        EXPECT_EQ(p.Edit1->text(), "100");
        EXPECT_EQ(p.Edit2->text(), "110");
        EXPECT_EQ(p.Edit3->text(), "70");
        EXPECT_EQ(p.Edit4->text(), "150");
        EXPECT_EQ(p.Edit5->text(), "2.5");
        EXPECT_EQ(p.Edit6->text(), "6");
        EXPECT_EQ(p.CAPTURECOUNT->text(), "4");
        EXPECT_TRUE(p.SHOWCOUNT->isChecked());
        EXPECT_EQ(p.FOLDER->text(), "/data/images");
        EXPECT_EQ(p.WIFIURL->text(), TMainForm::WiFiScopeURL);
        // The two groups nobody can reach: disabled, below the client area.
        for (QGroupBox* hidden : {p.GroupBox4, p.GroupBox5})
        {
            EXPECT_FALSE(hidden->isEnabled());
            EXPECT_GE(hidden->y(), p.height());
        }
        // The percentage with decimals cannot be typed back, yet it does not block Ok.
        Click(p.Button4);
    });
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(ReadFile("SystemSetting.ini"), HandEdited);
    EXPECT_EQ(Form->Analyzer()->CoreDefectPercent, 2.5f);
}

TEST_F(ParamSettingFormTest, DefaultThenCancelChangesNothingAndWritesNothing)
{
    WriteFile("SystemSetting.ini", HandEdited);
    Build();
    const std::vector<double> before = Fields(*Form->Analyzer());
    RunParamDialog([&](TParamSettingForm& p) {
        Click(p.Button3);
        EXPECT_EQ(p.Edit3->text(), "60");
        Click(p.Button5);
    });
    EXPECT_EQ(Fields(*Form->Analyzer()), before);
    EXPECT_EQ(Form->Cycle().CaptureBuffers.size(), 4u);
    EXPECT_EQ(ReadFile("SystemSetting.ini"), HandEdited);
}

TEST_F(ParamSettingFormTest, DefaultThenOkTakesTheDefaultsAndWritesThemWithTheFolder)
{
    WriteFile("SystemSetting.ini", HandEdited);
    Build();
    RunParamDialog([&](TParamSettingForm& p) {
        Click(p.Button3);
        Click(p.Button4);
    });
    // Counts on the result are not a default of the button; the folder stays the window's.
    EXPECT_EQ(Fields(*Form->Analyzer()), (std::vector<double>{128, 128, 60, 140, 3, 5, 3, 1}));
    EXPECT_EQ(Form->Cycle().CaptureCount, 3);
    EXPECT_EQ(Form->Cycle().CaptureBuffers.size(), 3u);
    EXPECT_EQ(ReadFile("SystemSetting.ini"),
              "Scope X\r\n128,128,60,140,3.000000,5.000000\r\n3\r\n\r\n\r\n1\r\n/data/images\r\n");
}

TEST_F(ParamSettingFormTest, CaptureCountFiveGivesAStoreOfFiveAndTheNextCheckCombinesFive)
{
    Build();
    RunParamDialog([&](TParamSettingForm& p) {
        p.CAPTURECOUNT->setText("5");
        Click(p.SHOWCOUNT);
        Click(p.Button4);
    });
    EXPECT_EQ(Form->Analyzer()->CaptureCount, 5);
    EXPECT_EQ(Form->Cycle().CaptureCount, 5);
    EXPECT_EQ(Form->Cycle().CaptureBuffers.size(), 5u);
    EXPECT_EQ(Form->Analyzer()->ShowCounts, 1);
    EXPECT_EQ(ReadFile("SystemSetting.ini"),
              "PC Camera\r\n128,128,60,140,3.000000,5.000000\r\n5\r\n\r\n\r\n1\r\n" +
                  QFile::encodeName(Dir.path()) + "\r\n");

    // Four frames still wait for a fifth; the fifth ends the sequence with its weight of a half.
    Form->CheckOrResume();
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Form->CHECK->text(), "Check") << i;
        TBitmap frame(640, 480);
        frame.Image().fill(QColor(0, 0, i == 4 ? 200 : 0));
        Form->VIDEOFrameCaptureCompleted(&frame, true);
    }
    EXPECT_EQ(Form->CHECK->text(), "Resume");
    EXPECT_EQ(Form->Cycle().CaptureBuffers[0].ScanLine(0)[0], 100);
}

struct RefusedCase
{
    const char* Edit;
    const char* Text;
    const char* Message;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.Edit << " \"" << c.Text << '"';
}

class RefusedEditTest : public ParamSettingFormTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedEditTest, KeepsTheDialogOpenAndChangesNothing)
{
    const RefusedCase c = GetParam();
    Build();
    const std::vector<double> before = Fields(*Form->Analyzer());
    const QString folder = Form->ImageFolder();
    RunParamDialog([&](TParamSettingForm& p) {
        // Good values on both sides of the refused one, in the order Ok takes them.
        p.Edit3->setText("61");
        p.CAPTURECOUNT->setText("7");
        Click(p.SHOWCOUNT);
        p.FOLDER->setText("/elsewhere");
        p.findChild<QLineEdit*>(c.Edit)->setText(QString::fromUtf8(c.Text));
        Click(p.Button4);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Text, QString::fromUtf8(c.Message));
        EXPECT_TRUE(p.isVisible());
        EXPECT_EQ(Fields(*Form->Analyzer()), before);
        Click(p.Button5);
    });
    EXPECT_EQ(Fields(*Form->Analyzer()), before);
    EXPECT_EQ(Form->Cycle().CaptureBuffers.size(), 3u);
    EXPECT_EQ(Form->ImageFolder(), folder);
    EXPECT_FALSE(QFile::exists(Path("SystemSetting.ini")));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, RefusedEditTest,
    ::testing::Values(
        RefusedCase{"CAPTURECOUNT", "abc", "'abc' is not a valid integer value for Multiple Capture"},
        RefusedCase{"CAPTURECOUNT", "0", "'0' is not a valid frame count: Multiple Capture takes 1 to 100"},
        RefusedCase{"CAPTURECOUNT", "101",
                    "'101' is not a valid frame count: Multiple Capture takes 1 to 100"},
        RefusedCase{"Edit3", "6.5", "'6.5' is not a valid integer value for Core/Clad Threshold"},
        RefusedCase{"Edit4", "", "'' is not a valid integer value for Contact Threshold"},
        RefusedCase{"Edit1", "6O", "'6O' is not a valid integer value for Lower Threshold"},
        RefusedCase{"Edit6", "x", "'x' is not a valid integer value for Clad Defect (%)"},
        // Grey levels of an 8-bit image: anything else fails every face or none.
        RefusedCase{"Edit1", "300", "'300' is not a valid threshold: Lower Threshold takes 0 to 255"},
        RefusedCase{"Edit2", "256", "'256' is not a valid threshold: Upper Threshold takes 0 to 255"},
        RefusedCase{"Edit4", "-1", "'-1' is not a valid threshold: Contact Threshold takes 0 to 255"},
        RefusedCase{"WIFIURL", "192.168.1.1:8196",
                    "'192.168.1.1:8196' is not a WiFi scope address such as http://127.0.0.1:9/"}),
    [](const auto& p) { return std::string(p.param.Edit) + "_" + std::to_string(p.index); });

TEST_F(ParamSettingFormTest, AFolderChosenWithTheChooserIsTakenOnOk)
{
    Build();
    const QString chosen = Path("images");
    QStringList calls;
    ParamSettingForm->SELFOLDER = [&](QWidget*, const QString& title, const QString& start) {
        calls << title << start;
        return calls.size() == 2 ? chosen : QString(); // the second time the user cancels
    };
    RunParamDialog([&](TParamSettingForm& p) {
        Click(p.Button7);
        EXPECT_EQ(p.FOLDER->text(), chosen);
        Click(p.Button7);
        EXPECT_EQ(p.FOLDER->text(), chosen);
        Click(p.Button4);
    });
    EXPECT_EQ(calls,
              (QStringList{"Choose Image Saving Folder", Dir.path(), "Choose Image Saving Folder", chosen}));
    EXPECT_EQ(Form->ImageFolder(), chosen);
    EXPECT_EQ(Form->Analyzer()->ImageFolder, QFile::encodeName(chosen).toStdString());
    EXPECT_TRUE(ReadFile("SystemSetting.ini").endsWith("\r\n" + QFile::encodeName(chosen) + "\r\n"));
}

TEST_F(ParamSettingFormTest, TheDeviceButtonsAreThoseOfTheSourceInUse)
{
    // Not a scope's name: the WiFi scope is taken.
    fakecams::AddCamera({"Integrated Camera", {{640, 480}}});
    Build(QMessageBox::Yes);
    ASSERT_EQ(Form->VIDEO->VideoSource(), vs_IPCamera);
    RunParamDialog([&](TParamSettingForm& p) {
        EXPECT_FALSE(p.Button1->isEnabled());
        EXPECT_FALSE(p.Button2->isEnabled());
        Click(p.Button5);
    });

    Form->VIDEO->SetVideoDevice(0);
    RunParamDialog([&](TParamSettingForm& p) {
        EXPECT_TRUE(p.Button1->isEnabled());
        EXPECT_TRUE(p.Button2->isEnabled());
        // This camera has no controls of its own.
        Click(p.Button1);
        Click(p.Button5);
    });
    // The failing WiFi address may ask its question meanwhile; only this message matters here.
    const auto shown = std::find_if(Messages.begin(), Messages.end(), [](const ShownMessage& m) {
        return m.Text == "Video device dialog box is unavailable for current system";
    });
    ASSERT_NE(shown, Messages.end());
    EXPECT_EQ(shown->Caption, "Video system error");
    EXPECT_EQ(shown->Icon, QMessageBox::Warning);
}

class DeviceSizeTest : public ParamSettingFormTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DeviceSizeTest, ASizeChosenInSettingTwoIsFittedWhetherOkOrCancel)
{
    const bool ok = GetParam();
    fakecams::AddCamera({"USB Video Device", {{640, 480}, {1280, 960}}});
    Build();
    ASSERT_EQ(Form->Scope().VideoWidth, 640);
    RunParamDialog([&](TParamSettingForm& p) {
        WhenModal([](QDialog* format) {
            EXPECT_EQ(format->objectName(), "VideoFormatDialog");
            format->findChild<QComboBox*>("SIZES")->setCurrentIndex(1);
            format->accept();
        });
        Click(p.Button2);
        Click(ok ? p.Button4 : p.Button5);
    });
    EXPECT_EQ(Form->VIDEO->VideoSize(), 1);
    EXPECT_EQ(Form->Scope().VideoWidth, 1280);
    EXPECT_EQ(Form->Scope().VideoHeight, 960);
    EXPECT_EQ(Form->Scope().FrameWidth, 1280);
}

INSTANTIATE_TEST_SUITE_P(Answers, DeviceSizeTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Ok" : "Cancel"; });

TEST_F(ParamSettingFormTest, AChangedWiFiAddressIsUsedAtTheNextConnectionAndAfterARestart)
{
    AuthServer server;
    ASSERT_TRUE(server.Listen());
    const QByteArray settings = "PC Camera\r\n128,128,61,140,3.000000,5.000000\r\n3\r\n\r\n\r\n0\r\n" +
                                QFile::encodeName(Dir.path()) + "\r\n";
    WriteFile("SystemSetting.ini", settings);
    Build(QMessageBox::Yes);
    // The start-up address has nothing listening: the question comes back and gets No.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountQuestions() == 1; }, WaitMs));

    RunParamDialog([&](TParamSettingForm& p) {
        p.WIFIURL->setText(server.Url());
        p.WIFIUSER->setText("scope");
        p.WIFIPASSWORD->setText("secret");
        Click(p.Button4);
    });
    EXPECT_EQ(Form->VIDEO->IPCameraURL(), TMainForm::WiFiScopeURL);
    EXPECT_EQ(ReadFile("SystemSetting.ini"), settings);
    // It holds a password: nobody but its owner reads it.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(TUserPreferences::FileName()) & others, QFile::Permissions());

    Answer(QMessageBox::Yes);
    Click(Form->CONNECT);
    EXPECT_EQ(Form->VIDEO->IPCameraURL(), server.Url());
    const QByteArray credentials = QByteArray("scope:secret").toBase64().toLower();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Credentials.contains(credentials); }, WaitMs));

    // A new run keeps the address; the settings file never held it.
    Close();
    server.Credentials.clear();
    Build(QMessageBox::Yes);
    EXPECT_EQ(Form->VIDEO->IPCameraURL(), server.Url());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Credentials.contains(credentials); }, WaitMs));
    EXPECT_EQ(ReadFile("SystemSetting.ini"), settings);

    // An emptied address is the default again.
    RunParamDialog([&](TParamSettingForm& p) {
        EXPECT_EQ(p.WIFIURL->text(), server.Url());
        EXPECT_EQ(p.WIFIUSER->text(), "scope");
        p.WIFIURL->clear();
        Click(p.Button4);
    });
    EXPECT_TRUE(TUserPreferences::WiFiScopeURL().isEmpty());
    Answer(QMessageBox::Yes);
    Click(Form->CONNECT);
    EXPECT_EQ(Form->VIDEO->IPCameraURL(), TMainForm::WiFiScopeURL);
}

// "Locate the fiber by its edge": off for a new user, taken on Ok, kept for the user's next run,
// and never written into the settings file.
TEST_F(ParamSettingFormTest, LocatingByTheEdgeIsTheUsersChoiceAndOutlivesARestart)
{
    Build();
    EXPECT_FALSE(Form->LocateByEdge());
    RunParamDialog([&](TParamSettingForm& p) {
        EXPECT_FALSE(p.LOCATEBYEDGE->isChecked());
        p.LOCATEBYEDGE->setChecked(true);
        Click(p.Button4);
    });
    EXPECT_TRUE(Form->LocateByEdge());
    EXPECT_EQ(Form->JudgingMethod(), TLocateMethod::Edges);
    Close();
    Build();
    EXPECT_TRUE(Form->LocateByEdge());
    RunParamDialog([&](TParamSettingForm& p) {
        EXPECT_TRUE(p.LOCATEBYEDGE->isChecked());
        p.LOCATEBYEDGE->setChecked(false);
        Click(p.Button5); // Cancel keeps it
    });
    EXPECT_TRUE(Form->LocateByEdge());
    EXPECT_EQ(ReadFile("SystemSetting.ini").count("\r\n"), 7) << "the described seven lines, nothing more";
}

// An address typed with credentials: they move to the user and password fields, and the address
// stored (and so shown and recorded) has none.
TEST_F(ParamSettingFormTest, CredentialsTypedIntoTheAddressMoveToTheirFields)
{
    Build();
    RunParamDialog([&](TParamSettingForm& p) {
        p.WIFIURL->setText("http://scope:s%3Acret@192.0.2.7:8196/");
        emit p.WIFIURL->editingFinished();
        EXPECT_EQ(p.WIFIURL->text(), "http://192.0.2.7:8196/");
        EXPECT_EQ(p.WIFIUSER->text(), "scope");
        EXPECT_EQ(p.WIFIPASSWORD->text(), "s:cret");
        // Typed again and Ok at once: the same on the way to the preferences.
        p.WIFIURL->setText("http://scope:other@192.0.2.7:8196/");
        Click(p.Button4);
    });
    EXPECT_EQ(TUserPreferences::WiFiScopeURL(), "http://192.0.2.7:8196/");
    EXPECT_EQ(TUserPreferences::WiFiScopeUser(), "scope");
    EXPECT_EQ(TUserPreferences::WiFiScopePassword(), "other");
    QFile stored(TUserPreferences::FileName());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains("scope:"));
}

// The preferences file with a password is owner-only although it existed readable by others,
// a hand-edited file Qt cannot parse does not make a save report failure, and a file that is no
// regular file or far too large is set apart unread (a FIFO would block the start for good).
TEST_F(ParamSettingFormTest, ThePreferencesFileIsOwnerOnlyAndReadWithCare)
{
    const QString name = TUserPreferences::FileName();
    QDir().mkpath(QFileInfo(name).absolutePath());
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Records]\nSaveFailedInspections=false\n[[[ not = settings\n\x01\x02=\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    EXPECT_NO_THROW(TUserPreferences::SetSaveFailedInspections(true));
    EXPECT_TRUE(TUserPreferences::SaveFailedInspections());
    TUserPreferences::SetWiFiScope("http://192.0.2.7:8196/", "scope", "secret");
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    for (const bool fifo : {true, false})
    {
        QFile::remove(name);
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
        else
        {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(300LL * 1024 * 1024)); // sparse: costs no disk
        }
        TUserPreferences::Refused.clear();
        EXPECT_FALSE(TUserPreferences::SaveFailedInspections()) << fifo; // the default, at once
        EXPECT_TRUE(TUserPreferences::Refused.contains(fifo ? "not a regular file" : "bytes long"))
            << TUserPreferences::Refused.toStdString();
        EXPECT_FALSE(QFileInfo(name).exists()) << fifo;
        TUserPreferences::SetSaveFailedInspections(true);
        EXPECT_TRUE(TUserPreferences::SaveFailedInspections());
    }
}
