// The program information window offscreen: texts and layout, the animation on its timer, OK and the
// close box while it runs, the links, the splash at start-up and F10.

#include "app/program_information/Informationen_Unit.h"

#include <QApplication>
#include <QMovie>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "app/main_window/Main_Form_Unit.h"
#include "base/Message_Sink_Unit.h"
#include "components/HotLabel.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "platform/Platform_Unit.h"
#include "support/Scratch_Folder.h"
#include "support/Wait_Limit.h"

using namespace qrn;
namespace fs = std::filesystem;

namespace {

// Each test gets its own scratch folder as its XDG homes, a scripted message sink that answers No
// unless told otherwise, and a URL opener that records each requested URL instead of opening it
// and reports success, so link clicks can be compared with the expected page.
struct Informationen_Fixture : ::testing::Test {
  TScratch_Folder dir{"qrn_info"};
  TScripted_Message_Sink sink;
  std::vector<std::string> opened;
  void SetUp() override {
    dir.Use_As_Xdg_Homes();
    Set_Message_Sink(&sink);
    sink.default_result = mrNo;
    // The lambda captures the fixture through this, so the opener is only valid while this fixture
    // object lives.
    Set_Url_Opener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  // The opener is cleared before the fixture is destroyed, since its lambda holds this and a later
  // call would otherwise reach a destroyed fixture; the sink is unhooked for the same reason.
  void TearDown() override {
    Set_Url_Opener(nullptr);
    Set_Message_Sink(nullptr);
  }
};

// Counts, from its construction on, the application's events that `pick` accepts.
struct TEvent_Counter : QObject {
  using TPick = bool (*)(QObject* watched, QEvent* event);
  // Incremented once per event that pick accepts; read by the tests after the action under test.
  int count = 0;
  // A plain function pointer, so the predicates below are free functions without captures.
  TPick pick;
  // The filter sits on the application object, so it sees events for every object; events sent
  // before construction are not counted, which is why tests build a counter just before the step
  // they measure.
  explicit TEvent_Counter(TPick p) : pick(p) { qApp->installEventFilter(this); }
  // Removing the filter in the destructor keeps the application from calling a counter that has
  // gone out of scope.
  ~TEvent_Counter() override { qApp->removeEventFilter(this); }
  // Returning false lets every event go on to its target, so counting never changes what the
  // window does.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (pick(watched, event)) ++count;
    return false;
  }
};

// An information window shown anywhere in the application.
bool Information_Shown(QObject* watched, QEvent* event) {
  // Show events of any other widget fail the cast and are ignored; a window shown twice counts
  // twice.
  return event->type() == QEvent::Show && dynamic_cast<TInformationen_Form*>(watched);
}

// A tick of an information window's animation timer ("Fade_Timer"): "at once" is a number of ticks,
// which a loaded machine does not change, where a time bound would.
bool Fade_Tick(QObject* watched, QEvent* event) {
  // Timer events go to the QTimer object itself, so the name is checked on the watched object and
  // the cast on its parent, which limits the count to timers owned by an information window.
  return event->type() == QEvent::Timer && watched->objectName() == QLatin1String("Fade_Timer") &&
         dynamic_cast<TInformationen_Form*>(watched->parent());
}

// The expected version text comes from the project declaration in the top-level build file rather
// than from a literal in the test.
std::string Project_Version() {
  // A missing file leaves the stream empty, so the search fails and an empty string is returned;
  // the test then stops at its ASSERT_FALSE.
  std::ifstream in(std::string(QRN_SOURCE_DIR) + "/CMakeLists.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::smatch m;
  const std::string s = text.str();
  // m[1] is the first capture group, the run of digits and dots after VERSION.
  return std::regex_search(s, m, std::regex(R"(project\(QRN VERSION ([0-9.]+))")) ? m[1].str() : "";
}

// The information windows owned by `owner` (the class has no meta-object of its own).
std::vector<TInformationen_Form*> Information_Windows(QWidget& owner) {
  // Only direct children of owner are looked at, in the order children() lists them.
  std::vector<TInformationen_Form*> found;
  for (QObject* child : owner.children())
    if (auto* form = dynamic_cast<TInformationen_Form*>(child)) found.push_back(form);
  return found;
}

bool Wait_For_Phase(const QPointer<TInformationen_Form>& form, TFractal_Animation::TPhase phase, int ms) {
  // The QPointer is tested first because the window deletes itself on close and the pointer then
  // becomes null; Animation() is tested next because it is null before the start timer fires and
  // after a close.
  return QTest::qWaitFor([&] { return form && form->Animation() && form->Animation()->Phase() == phase; }, ms);
}

TEST_F(Informationen_Fixture, TextsFontsAndLayout) {
  // A stack window that is never shown or closed, so only its construction is checked.
  TInformationen_Form form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Program Information"));
  EXPECT_EQ(form.size(), QSize(632, 438));
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(form.testAttribute(Qt::WA_DeleteOnClose));
  const std::string version = Project_Version();
  ASSERT_FALSE(version.empty());
  // Rows with an empty text are compared on their own below: the version line, the requirements
  // and the acknowledgements.
  struct {
    const char* text;  // empty: checked apart
    int pixel_size;
    bool bold, italic;
  } labels[9] = {{"QRN - Orvantis", 27, true, false},
                 {"", 13, true, false},
                 {"", 13, true, false},
                 {"This program is an experimental software system\nand is not a validated safety-conscious medical "
                  "product.\nAny use in the medical field requires proper medical supervision.",
                  13, true, true},
                 {"System Requirements:", 13, true, false},
                 {"", 10, false, false},
                 {"Acknowledgements:", 13, true, false},
                 {"", 10, false, true},
                 {"Internet:", 13, true, false}};
  for (int i = 0; i < 9; ++i) {
    const QLabel* l = form.Informationen_L[i];
    EXPECT_EQ(l->objectName(), QStringLiteral("Informationen_%1_L").arg(i));
    if (*labels[i].text) {
      EXPECT_EQ(l->text().toStdString(), labels[i].text) << i;
    }
    EXPECT_EQ(l->font().pixelSize(), labels[i].pixel_size) << i;
    EXPECT_EQ(l->font().bold(), labels[i].bold) << i;
    EXPECT_EQ(l->font().italic(), labels[i].italic) << i;
    EXPECT_TRUE(l->alignment() & Qt::AlignHCenter);
    // Stacked from the top, each as high as its text, inside the panel.
    EXPECT_GE(l->height(), l->heightForWidth(l->width())) << i;
    if (i > 0) {
      // Strictly below the previous label's bottom: the labels are stacked downwards without
      // overlap.
      EXPECT_GT(l->y(), form.Informationen_L[i - 1]->geometry().bottom()) << i;
    }
  }
  EXPECT_EQ(form.Informationen_L[1]->text().toStdString(), "Version V " + version);
  EXPECT_EQ(form.Informationen_L[3]->palette().color(QPalette::WindowText), QColor(0x90, 0, 0));
  EXPECT_EQ(form.Informationen_L[5]->text().count('\n'), 4);
  EXPECT_TRUE(form.Informationen_L[5]->text().contains(QStringLiteral("OpenGL 2.1 with 3D textures")));
  EXPECT_EQ(form.Informationen_L[7]->text().count('\n'), 2);
  // The link: the product page, its check off; the logo beside it, below the labels.
  EXPECT_EQ(form.Informationen_10_L->Get_Caption(), TMain_Form::Help_Url);
  // The link label's own URL check is off, so clicking goes straight to the URL opener.
  EXPECT_FALSE(form.Informationen_10_L->ValidateURL());
  EXPECT_TRUE(form.Informationen_10_L->font().underline());
  EXPECT_GE(form.Internet_P->y(), form.Informationen_L[8]->geometry().bottom());
  EXPECT_LE(form.Internet_P->geometry().bottom(), form.Programmentwicklung_1_P->height());
  EXPECT_LT(form.QRN_Logo->x(), form.Informationen_10_L->x());
  ASSERT_NE(form.QRN_Logo->movie(), nullptr);
  EXPECT_TRUE(form.QRN_Logo->movie()->isValid());
  EXPECT_GT(form.QRN_Logo->movie()->frameCount(), 1);
  // The picture: 64 x 64 in a 68 x 68 bevelled panel, centred in the 79-pixel column.
  EXPECT_EQ(form.Fraktal_Paint_I->size(), QSize(64, 64));
  EXPECT_FALSE(form.Fraktal_Paint_I->pixmap().isNull());
  EXPECT_EQ(form.Fraktal_P->size(), QSize(68, 68));
  EXPECT_EQ(form.Programmentwicklung_0_P->width(), 79);
  // Space left in the column above and below the 68-pixel panel; centring puts the panel's top at
  // half of it, within one pixel for an odd remainder.
  const int free = form.Programmentwicklung_0_P->height() - 68;
  EXPECT_NEAR(form.Fraktal_P->y(), free / 2, 1);
  EXPECT_EQ(form.Bestaetigen_P->height(), 30);
  // The OK button stays hidden until Set_Confirm_Visible(true) is called.
  EXPECT_FALSE(form.Bestaetigen_B->isVisibleTo(&form));
  EXPECT_EQ(form.Start_Timer->interval(), 200);
  EXPECT_FALSE(form.Start_Timer->isActive());
}

TEST_F(Informationen_Fixture, OkStartsTheAnimationAndOkDuringTheFadeClosesAtOnce) {
  // Created on the heap and tracked through a QPointer, because closing deletes the window and the
  // pointer then turns null.
  QPointer<TInformationen_Form> form = new TInformationen_Form();
  form->show();
  // The unanimated picture, kept to show later that the fade has changed it.
  const QImage design = form->Fraktal_Paint_I->pixmap().toImage();
  form->Set_Confirm_Visible(true);
  EXPECT_TRUE(form->Bestaetigen_B->isVisible());
  EXPECT_TRUE(form->Start_Timer->isActive());
  ASSERT_TRUE(Wait_For_Phase(form, TFractal_Animation::phFade_In, qrn::test::Wait_Limit_Ms));
  ASSERT_NE(form->Fade_Timer, nullptr);
  EXPECT_EQ(form->Fade_Timer->interval(), 10);
  // Waiting until the fade position passes 60 gives the blend enough steps to change the pixmap.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Animation()->Fade_Position > 60; }, qrn::test::Wait_Limit_Ms));
  EXPECT_NE(form->Fraktal_Paint_I->pixmap().toImage(), design);  // the fade has begun
  // Built only now, so only ticks after the click are counted.
  const TEvent_Counter after(Fade_Tick);
  QTest::mouseClick(form->Bestaetigen_B, Qt::LeftButton);
  EXPECT_TRUE(form->Stop_Requested);
  // Closed and freed at the next tick, not at the end of the fade (260 ticks).
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, qrn::test::Wait_Limit_Ms));
  // Exactly one tick: the first tick after the stop request ends the animation and frees the
  // window, so no later tick arrives.
  EXPECT_EQ(after.count, 1);
}

TEST_F(Informationen_Fixture, CloseBoxDuringTheZoomStopsTheTimersAndFreesTheWindow) {
  QPointer<TInformationen_Form> form = new TInformationen_Form();
  form->show();
  form->Set_Confirm_Visible(true);
  ASSERT_TRUE(Wait_For_Phase(form, TFractal_Animation::phZoom_In, qrn::test::Wait_Limit_Ms));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Animation()->Frame() > 5; }, qrn::test::Wait_Limit_Ms));
  // A separate guard on the timer shows that it is freed along with the window.
  QPointer<QTimer> fade_timer = form->Fade_Timer;
  const TEvent_Counter after(Fade_Tick);
  EXPECT_TRUE(form->close());
  // The animation is already gone when close() returns, before any event is processed.
  EXPECT_EQ(form->Animation(), nullptr);
  EXPECT_FALSE(form->Start_Timer->isActive());
  EXPECT_FALSE(fade_timer->isActive());
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return form.isNull() && fade_timer.isNull(); }, qrn::test::Wait_Limit_Ms));
  // Gives any tick that was still queued a chance to arrive; the count must stay at zero.
  QTest::qWait(50);  // no tick arrives for the freed window
  EXPECT_EQ(after.count, 0);
}

TEST_F(Informationen_Fixture, EnterAndEscPressOkOnlyWhileItIsShown) {
  QPointer<TInformationen_Form> form = new TInformationen_Form();
  form->show();
  // Counted from before the keys, so the only tick that can arrive is the one the OK press causes.
  const TEvent_Counter ticks(Fade_Tick);
  QTest::keyClick(form, Qt::Key_Escape);
  // Esc reaches no OK while the button is hidden, so no stop is requested.
  EXPECT_FALSE(form->Stop_Requested);  // the splash has no OK button
  form->Set_Confirm_Visible(true);
  QTest::keyClick(form, Qt::Key_Return);
  EXPECT_TRUE(form->Stop_Requested);
  // OK before the animation began: it starts, ends at its first step and closes the window.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, qrn::test::Wait_Limit_Ms));
  // One tick: the start timer begins the animation, and its first step sees the stop and closes
  // the window.
  EXPECT_EQ(ticks.count, 1);
}

TEST_F(Informationen_Fixture, PictureAndLogoOpenTheProductPage) {
  TInformationen_Form form;
  form.show();
  QTest::mouseClick(form.Fraktal_Paint_I, Qt::LeftButton);
  QTest::mouseClick(form.QRN_Logo, Qt::LeftButton);
  QTest::mouseClick(form.Informationen_10_L, Qt::LeftButton);
  EXPECT_EQ(opened, std::vector<std::string>(3, TMain_Form::Help_Url));
  // No message was shown for any of the three clicks, since the opener reported success.
  EXPECT_TRUE(sink.shown.empty());
}

TEST_F(Informationen_Fixture, SplashAtAPlainStartWithItsOkButtonAfterTheStart) {
  // Built before the main window so that the splash's Show event is counted.
  const TEvent_Counter shown(Information_Shown);
  // An empty file list is the plain start that shows the splash.
  TMain_Form main({}, "/opt/qrn/qrn");
  main.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.Started(); }, qrn::test::Wait_Limit_Ms));
  EXPECT_EQ(shown.count, 1);
  const auto forms = Information_Windows(main);
  ASSERT_EQ(forms.size(), 1u);
  QPointer<TInformationen_Form> splash = forms[0];
  EXPECT_TRUE(splash->isVisible());
  EXPECT_TRUE(splash->Bestaetigen_B->isVisible());
  EXPECT_TRUE(splash->Start_Timer->isActive());
  // The splash is modeless: no modal widget holds the application.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  ASSERT_TRUE(Wait_For_Phase(splash, TFractal_Animation::phFade_In, qrn::test::Wait_Limit_Ms));
  const TEvent_Counter after(Fade_Tick);
  // Once OK is visible, Esc presses it and stops the running fade at the next tick.
  QTest::keyClick(splash, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, qrn::test::Wait_Limit_Ms));
  EXPECT_EQ(after.count, 1);
}

TEST_F(Informationen_Fixture, NoSplashWithACommandLineFile) {
  // An 8 x 8 grey PNG in the scratch folder serves as the command-line file.
  const std::string picture = dir / "p.png";
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::gray);
  ASSERT_TRUE(img.save(QString::fromStdString(picture)));
  const TEvent_Counter shown(Information_Shown);
  TMain_Form main({picture}, "/opt/qrn/qrn");
  main.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.Started(); }, qrn::test::Wait_Limit_Ms));
  EXPECT_TRUE(main.Data_Loaded);
  EXPECT_EQ(shown.count, 0);
  // Neither a Show event nor a child window: a command-line file suppresses the splash.
  EXPECT_TRUE(Information_Windows(main).empty());
}

TEST_F(Informationen_Fixture, F10ShowsTheWindowModelessWithItsAnimation) {
  // A command-line argument, even one that does not exist, keeps the splash away, so the only
  // window is the one F10 opens.
  TMain_Form main({"/nonexistent/file.dcm"}, "/opt/qrn/qrn");
  main.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.Started(); }, qrn::test::Wait_Limit_Ms));
  sink.shown.clear();
  // Activating the main window lets the F10 key click reach it.
  main.activateWindow();
  QTest::keyClick(&main, Qt::Key_F10);
  const auto forms = Information_Windows(main);
  ASSERT_EQ(forms.size(), 1u);
  QPointer<TInformationen_Form> info = forms[0];
  EXPECT_TRUE(info->isVisible());
  EXPECT_TRUE(info->Bestaetigen_B->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(Wait_For_Phase(info, TFractal_Animation::phFade_In, qrn::test::Wait_Limit_Ms));
  // A second F10 while it runs opens a second window beside it.
  main.File_Program_Information_A->trigger();
  EXPECT_EQ(Information_Windows(main).size(), 2u);
}

}  // namespace
