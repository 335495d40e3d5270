// The settings panel through the plug-in's exports, embedded in a host window as a Qt host does.
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "harness/EthlinkLibrary.h"
#include "tests/support/FocusFrame.h"

namespace {

constexpr size_t kConfigSize = 1000;

// The controls of one panel, found as a host finds them: by their kind in the widget tree.
struct PanelView {
    explicit PanelView(void* handle) : top(static_cast<QWidget*>(handle))
    {
        if (!top)
            return;
        group = top->findChild<QGroupBox*>();
        port = top->findChild<QLineEdit*>();
        format = top->findChild<QComboBox*>();
        defaults = top->findChild<QPushButton*>();
    }
    QWidget* top = nullptr;
    QGroupBox* group = nullptr;
    QLineEdit* port = nullptr;
    QComboBox* format = nullptr;
    QPushButton* defaults = nullptr;
};

// The host's configuration buffer.
struct HostConfig {
    explicit HostConfig(const std::string& text = "")
    {
        std::memset(bytes, 0x5A, sizeof bytes);
        std::memcpy(bytes, text.c_str(), text.size() + 1);
    }
    std::string Text() const { return std::string(bytes, ::strnlen(bytes, kConfigSize)); }
    bool ZerosBehindText() const
    {
        for (size_t i = Text().size(); i < kConfigSize; ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    }
    char bytes[kConfigSize];
    short length = -1;
};

class PanelTest : public ::testing::Test {
protected:
    ~PanelTest() override { lib->DeleteTCPFormHandle(); }

    PanelView Create(int slot, bool virtualGateway)
    {
        PanelView view(lib->GetTCPFormHandle(slot, virtualGateway ? 1 : 0));
        EXPECT_TRUE(view.port && view.format && view.defaults && view.group);
        return view;
    }
    int Updata(int slot, HostConfig& config) { return lib->UpdataTCPConfigure(slot, config.bytes, &config.length); }

    std::unique_ptr<EthlinkLibrary> lib = std::make_unique<EthlinkLibrary>();
};

} // namespace

TEST_F(PanelTest, PanelLooksAsDesignedAndEmbedsInAHostWindow)
{
    const PanelView panel = Create(0, false);
    ASSERT_TRUE(panel.top);
    EXPECT_TRUE(panel.top->isVisible());
    EXPECT_TRUE(panel.top->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(panel.top->windowTitle(), "frmTCPShowForm");
    EXPECT_EQ(panel.top->size(), QSize(317, 205));
    EXPECT_EQ(panel.top->font().family(), "Tahoma");

    EXPECT_EQ(panel.group->title(), "Ethernet");
    EXPECT_EQ(panel.group->geometry(), QRect(8, 8, 297, 129));
    EXPECT_EQ(panel.port->parentWidget(), panel.group);
    EXPECT_EQ(panel.port->geometry(), QRect(81, 37, 184, 21));
    EXPECT_EQ(panel.port->text(), "502");
    EXPECT_EQ(panel.format->parentWidget(), panel.group);
    EXPECT_EQ(panel.format->geometry(), QRect(80, 77, 185, 21));
    EXPECT_FALSE(panel.format->isEditable());
    ASSERT_EQ(panel.format->count(), 2);
    EXPECT_EQ(panel.format->itemText(0), "Standard");
    EXPECT_EQ(panel.format->itemText(1), "Virtual gateway");
    EXPECT_EQ(panel.format->currentIndex(), 0);
    EXPECT_EQ(panel.defaults->text(), "Default");
    EXPECT_EQ(panel.defaults->geometry(), QRect(189, 154, 97, 30));
    EXPECT_EQ(panel.top->focusWidget(), panel.defaults);
    QStringList labels;
    for (QLabel* label : panel.group->findChildren<QLabel*>()) {
        labels << label->text();
        EXPECT_TRUE(label->alignment() & Qt::AlignRight);
        EXPECT_EQ(label->width(), 72);
    }
    EXPECT_EQ(labels, QStringList({"Port :", "Format :"}));

    QWidget host;
    host.resize(400, 300);
    panel.top->setParent(&host);
    panel.top->move(20, 30);
    panel.top->show();
    host.show();
    EXPECT_FALSE(panel.top->isWindow());
    EXPECT_TRUE(panel.port->isVisible());
    // In the host's window the keyboard stays with "Default": a key typed goes to the button,
    // not into the port.
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    EXPECT_EQ(QApplication::focusWidget(), panel.defaults);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
    EXPECT_EQ(panel.port->text(), "502");
    // By keyboard alone: Tab into the port, a new port, Tab to the format, another format, Tab
    // back to "Default" and Enter, which puts both back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), panel.port);
    QTest::keyClicks(panel.port, "1234");
    EXPECT_EQ(panel.port->text(), "1234") << "the port's text is selected on entry";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), panel.format);
    QTest::keyClick(panel.format, Qt::Key_Down);
    EXPECT_EQ(panel.format->currentIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), panel.defaults);
    QTest::keyClick(panel.defaults, Qt::Key_Return);
    EXPECT_EQ(panel.port->text(), "502");
    EXPECT_EQ(panel.format->currentIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), panel.port) << "a host with no control of its own keeps Tab in the panel";
    // Freeing the panels takes them out of the host's window.
    QPointer<QWidget> embedded(panel.top);
    lib->DeleteTCPFormHandle();
    EXPECT_TRUE(embedded.isNull());
    EXPECT_TRUE(host.children().isEmpty());
}

// Embedded as the test host embeds it (a layout of the host's window), the panel's "Default" has
// the keyboard from the start and shows it by its dotted frame before any Tab, as the buttons of
// the link settings window do; a button without the keyboard draws none.
TEST_F(PanelTest, DefaultShowsItsFocusFrameFromTheStartInTheHostWindow)
{
    const PanelView panel = Create(0, false);
    ASSERT_TRUE(panel.top);
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(new QLabel("Link settings of the host:"));
    panel.top->setMinimumSize(panel.top->size());
    layout->addWidget(panel.top);
    panel.top->show();
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    ASSERT_EQ(QApplication::focusWidget(), panel.defaults);
    EXPECT_GE(FocusFrameDots(panel.defaults), 4) << "the dotted frame, before any Tab";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), panel.port);
    EXPECT_EQ(FocusFrameDots(panel.defaults), 0);
}

TEST_F(PanelTest, DefaultPortFollowsTheLinkKind)
{
    const PanelView standard = Create(0, false);
    const PanelView gateway = Create(1, true);
    EXPECT_EQ(standard.port->text(), "502");
    EXPECT_EQ(gateway.port->text(), "26531");

    // "Default" goes back to the port and the Standard format, on a gateway panel too.
    gateway.port->setText("1234");
    gateway.format->setCurrentIndex(1);
    QTest::mouseClick(gateway.defaults, Qt::LeftButton);
    EXPECT_EQ(gateway.port->text(), "26531");
    EXPECT_EQ(gateway.format->currentIndex(), 0);

    // useDefault counts by its low byte only.
    standard.port->setText("999");
    lib->SetTCPConfigure(0, 0x100, "777");
    EXPECT_EQ(standard.port->text(), "777");
    lib->SetTCPConfigure(0, 0x101, "777");
    EXPECT_EQ(standard.port->text(), "502");
}

TEST_F(PanelTest, ConfigurationStringsGoIntoThePanel)
{
    struct Case {
        const char* config;
        bool gateway;
        int formatBefore;
        const char* port;
        int format;
    };
    const Case cases[] = {
        {"502_1", false, 0, "502", 1},
        {"8000", false, 1, "8000", 0},
        {"_1", false, 0, "", 1},
        {"", true, 1, "26531", 1},          // empty: the default port, the format kept
        {"600_", false, 1, "600", 0},       // nothing behind "_": Standard
        {"600_7", false, 1, "600", 1},      // a format the box does not offer: kept
        {"600_x", false, 0, "600", 0},
        {"12ab_0", false, 1, "12ab", 0},    // the port text goes in unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        const PanelView panel = Create(0, c.gateway);
        panel.format->setCurrentIndex(c.formatBefore);
        lib->SetTCPConfigure(0, 0, c.config);
        EXPECT_EQ(panel.port->text().toStdString(), c.port);
        EXPECT_EQ(panel.format->currentIndex(), c.format);
        lib->DeleteTCPFormHandle();
    }
}

TEST_F(PanelTest, UpdataRewritesTheHostsStringOnlyWhenThePanelDiffers)
{
    const PanelView panel = Create(0, false);
    struct Case {
        const char* name;
        const char* hostString;
        const char* port;
        int format;
        int result;
        const char* written;
        short length;
    };
    const Case cases[] = {
        {"agrees", "502", "502", 0, 0, nullptr, 0},
        {"agrees with the gateway format", "502_1", "502", 1, 0, nullptr, 0},
        {"user chose Virtual gateway", "502", "502", 1, 1, "502_1", 5},
        {"user changed the port", "502", "503", 0, 1, "503", 5},
        {"leading zeros count", "502", "0502", 0, 1, "0502", 6},
        {"user chose Standard", "502_1", "502", 0, 1, "502", 5},
        {"unknown format in the host's string", "502_3", "502", 0, 1, "502", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.port->setText(c.port);
        panel.format->setCurrentIndex(c.format);
        HostConfig config(c.hostString);
        const HostConfig before = config;
        EXPECT_EQ(Updata(0, config), c.result);
        if (c.result == 0) {
            EXPECT_EQ(std::memcmp(config.bytes, before.bytes, kConfigSize), 0);
            EXPECT_EQ(config.length, -1);
        } else {
            EXPECT_EQ(config.Text(), c.written);
            EXPECT_TRUE(config.ZerosBehindText());
            EXPECT_EQ(config.length, c.length);
        }
    }
    // What Updata wrote, Set puts back.
    panel.port->setText("4100");
    panel.format->setCurrentIndex(1);
    HostConfig config("1");
    ASSERT_EQ(Updata(0, config), 1);
    lib->SetTCPConfigure(0, 0, "9");
    lib->SetTCPConfigure(0, 0, config.bytes);
    EXPECT_EQ(panel.port->text(), "4100");
    EXPECT_EQ(panel.format->currentIndex(), 1);
}

TEST_F(PanelTest, HostBuffersAreReadAndWrittenWithinTheirThousandBytes)
{
    const PanelView panel = Create(1, false);
    // A host string without its terminating zero: only the 1000 bytes are read.
    HostConfig unterminated;
    std::memset(unterminated.bytes, '7', kConfigSize);
    lib->SetTCPConfigure(1, 0, unterminated.bytes);
    EXPECT_LE(panel.port->text().size(), 997);
    EXPECT_EQ(Updata(1, unterminated), 1);
    EXPECT_EQ(unterminated.bytes[kConfigSize - 1], 0);

    // The longest port the panel holds still fits with "_1" and the zero.
    panel.port->setText(QString(2000, '9'));
    panel.format->setCurrentIndex(1);
    HostConfig config("502");
    ASSERT_EQ(Updata(1, config), 1);
    EXPECT_EQ(config.Text().size(), 999u);
    EXPECT_EQ(config.Text().substr(997), "_1");
    EXPECT_EQ(config.length, 999);
}

TEST_F(PanelTest, SlotsWithoutAPanelAndBadSlotsDoNothing)
{
    HostConfig config("502");
    EXPECT_EQ(lib->GetTCPFormHandle(2, 0), nullptr);
    EXPECT_EQ(lib->GetTCPFormHandle(-1, 0), nullptr);
    lib->SetTCPConfigure(0, 0, "600");
    lib->SetTCPConfigure(5, 1, "600");
    lib->SetTCPConfigure(0, 0, nullptr);
    EXPECT_EQ(Updata(0, config), 0);
    EXPECT_EQ(Updata(3, config), 0);
    EXPECT_EQ(config.Text(), "502");
    EXPECT_EQ(config.length, -1);

    const PanelView panel = Create(0, false);
    EXPECT_EQ(lib->UpdataTCPConfigure(0, nullptr, &config.length), 0);
    EXPECT_EQ(lib->UpdataTCPConfigure(0, config.bytes, nullptr), 0);
    lib->SetTCPConfigure(0, 0, nullptr);   // no string: the default port
    EXPECT_EQ(panel.port->text(), "502");
    // Widgets belong to the host's widget thread: elsewhere no panel is made.
    void* offThread = reinterpret_cast<void*>(1);
    std::thread([&] { offThread = lib->GetTCPFormHandle(1, 0); }).join();
    EXPECT_EQ(offThread, nullptr);
}

TEST_F(PanelTest, DeletingFreesEveryPanelOnceAndASecondDeleteDoesNothing)
{
    QPointer<QWidget> first(static_cast<QWidget*>(lib->GetTCPFormHandle(0, 0)));
    QPointer<QWidget> replaced(static_cast<QWidget*>(lib->GetTCPFormHandle(1, 0)));
    QPointer<QWidget> second(static_cast<QWidget*>(lib->GetTCPFormHandle(1, 1)));
    // A second panel for an occupied slot takes it over; the first stays with the host.
    EXPECT_FALSE(replaced.isNull());
    lib->SetTCPConfigure(1, 1, "");
    EXPECT_EQ(second->findChild<QLineEdit*>()->text(), "26531");
    lib->DeleteTCPFormHandle();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(replaced.isNull());
    EXPECT_TRUE(second.isNull());
    lib->DeleteTCPFormHandle();
    HostConfig config("502");
    EXPECT_EQ(Updata(0, config), 0);
}

// Freeing the last panel gives back what the library tied to the host's application (its styles,
// faces, filters and focus connection); a panel made afterwards ties it anew: it is drawn in the
// same faces and looks, and has the keyboard with its frame, as the first one did.
TEST_F(PanelTest, PanelsFreedLeaveNoFaceInTheHostAndANewPanelIsAsTheFirst)
{
    const QStringList hostFaces = QFontDatabase::families();
    std::string firstFace;
    QImage firstLook;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const PanelView panel = Create(0, false);
        ASSERT_TRUE(panel.top);
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        panel.top->setMinimumSize(panel.top->size());
        layout->addWidget(panel.top);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        EXPECT_EQ(QApplication::focusWidget(), panel.defaults);
        EXPECT_GE(FocusFrameDots(panel.defaults), 4);
        const std::string face = QFontInfo(panel.port->font()).family().toStdString();
        const QImage look = panel.top->grab().toImage();
        if (round == 0) {
            firstFace = face;
            firstLook = look;
        } else {
            EXPECT_EQ(face, firstFace);
            EXPECT_TRUE(look == firstLook);
        }
        lib->DeleteTCPFormHandle();
        EXPECT_EQ(QFontDatabase::families(), hostFaces) << "the faces the panel was drawn in left with it";
    }
}

TEST_F(PanelTest, UnloadingTheLibraryFreesPanelsTheHostStillShows)
{
    QWidget host;
    QPointer<QWidget> panel(static_cast<QWidget*>(lib->GetTCPFormHandle(0, 0)));
    QPointer<QWidget> displaced(static_cast<QWidget*>(lib->GetTCPFormHandle(1, 0)));
    lib->GetTCPFormHandle(1, 1);
    panel->setParent(&host);
    host.show();
    // Their code goes with the library, so they cannot outlive it.
    EXPECT_TRUE(lib->Unload());
    EXPECT_TRUE(panel.isNull());
    EXPECT_TRUE(displaced.isNull());
    EXPECT_TRUE(host.children().isEmpty());
    lib = std::make_unique<EthlinkLibrary>();
}

TEST(EthlinkLibraryFileTest, CarriesItsVersionAndShowsOnlyItsExports)
{
    std::ifstream file(EthlinkLibrary::DefaultPath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("FileDescription=Ethlink DLL;ProductName=Ethlink DLL;FileVersion=1.0.0.0"), std::string::npos);
    EthlinkLibrary lib;
    void* handle = ::dlopen(EthlinkLibrary::DefaultPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    // The widget layer inside stays private to the library.
    EXPECT_EQ(::dlsym(handle, "_ZN5TForm4ShowEv"), nullptr);
    ::dlclose(handle);
}
