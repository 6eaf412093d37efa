// The main window: layout and actions, viewer switching, level/window and transparency controls, design values.

#include <QPointer>

#include "support/Wait_Limit.h"
#include "tests/app/main_window/widget/Main_Form_Fixture.h"

// ---- layout and actions ----

TEST_F(Main_Form_Fixture, MainFormLayoutAndActionList) {
  TMain_Form form({}, "/opt/qrn/qrn");
  EXPECT_EQ(form.windowTitle(), QStringLiteral("QRN - Orvantis"));
  EXPECT_EQ(form.minimumSize(), QSize(300, 300));
  EXPECT_EQ(form.size(), QSize(1000, 800));
  EXPECT_EQ(form.Control_0_P->width(), 224);
  EXPECT_FALSE(form.Display_P->isVisibleTo(&form));
  EXPECT_EQ(form.Status_Bar->Panel_Count(), 7);
  EXPECT_EQ(Panel(form, 0), QStringLiteral("- / - : Pixelposition"));
  EXPECT_EQ(Panel(form, 6), QStringLiteral("- : Current index"));
  for (QWidget* g : Child_Controls(form.Control_1_P)) EXPECT_FALSE(g->isVisibleTo(form.Control_1_P));
  EXPECT_EQ(Child_Controls(form.Control_1_P).size(), 14u);
  EXPECT_EQ(form.Viewer_TC->Tabs().Count(), 3);
  EXPECT_EQ(form.Viewer_TC->TabHints(), QStringList({"Image Viewer", "Volume Viewer", "Information Viewer"}));

  ASSERT_EQ(form.Action_List.size(), 64u);
  std::set<QString> names;
  int with_ctrl_s = 0;
  for (QAction* a : form.Action_List) {
    EXPECT_TRUE(names.insert(a->objectName()).second);
    EXPECT_FALSE(a->property("category").toString().isEmpty()) << a->objectName().toStdString();
    if (a->shortcut() == QKeySequence(QStringLiteral("Ctrl+S"))) ++with_ctrl_s;
  }
  EXPECT_EQ(with_ctrl_s, 1);
  EXPECT_EQ(form.File_Save_A->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
  EXPECT_EQ(form.Zoom_1_1_A->text(), QStringLiteral("Zoom_1_1"));
  EXPECT_EQ(form.Camera_Rotate_A->text(), QStringLiteral("Rotate Camera"));
  EXPECT_EQ(form.Clipping_Rotating_Volume_Quality_A->text(), QStringLiteral("Rotating quality"));
  EXPECT_EQ(form.Tools_Grid_Visible_A->text(), QStringLiteral("Tools_Grid_Visible_A"));
  EXPECT_EQ(form.File_Open_A->toolTip(), QStringLiteral("Open medical file"));
  EXPECT_EQ(form.File_Open_A->property("category").toString(), QStringLiteral("File"));
  EXPECT_EQ(form.File_Quit_A->shortcut(), QKeySequence(QStringLiteral("Alt+X")));
  EXPECT_EQ(form.Camera_Turn_Z_Axis_A->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
  EXPECT_EQ(form.Level_Window_LUT_Kind_CB->count(), 3);
  EXPECT_EQ(form.Level_Window_LUT_Kind_CB->itemText(1), QStringLiteral("Color c.l.       (constant luminance)"));
}

// With the opener reporting failure, as when no browser opens the address, the help action must
// show exactly one message, captioned ERROR, whose text contains the help address. The form lives
// in an inner block, so it is destroyed before the opener is reset and the messages are checked.
TEST_F(Main_Form_Fixture, MainFormHelpWithoutABrowserIsReported) {
  Set_Url_Opener([](const std::string&) { return false; });
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    form.File_Help_A->trigger();
  }
  // An empty opener is set again so that no later test calls this lambda.
  Set_Url_Opener({});
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].caption, "ERROR");
  EXPECT_NE(sink.shown[0].text.find(TMain_Form::Help_Url), std::string::npos);
}

// Help passes its address to the opener, which here records it and reports success, so no error
// message is expected.
TEST_F(Main_Form_Fixture, MainFormHelpGoesThroughTheOpener) {
  std::vector<std::string> opened;
  Set_Url_Opener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  {
    TMain_Form form({}, "/opt/qrn/qrn");
    form.File_Help_A->trigger();
    // Only the first trigger may reach the opener; the second runs while Busy is set, so exactly
    // one address must be recorded.
    form.Busy = true;  // a busy window ignores the action
    form.File_Help_A->trigger();
    form.Busy = false;
  }
  Set_Url_Opener({});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
}

// ---- switching, level/window, transparency ----

TEST_F(Main_Form_Fixture, MainFormRefusesEveryTabWithoutData) {
  // Nothing is opened here, so each switch away from the image viewer must be refused.
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  // The clicks land on the centres of tabs 1 and 2, as a user would click, and the index must stay
  // at 0 after each one.
  for (int t : {1, 2}) {
    QTest::mouseClick(form.Viewer_TC, Qt::LeftButton, {}, form.Viewer_TC->Tab_Rect(t).center());
    EXPECT_EQ(form.Viewer_TC->TabIndex(), 0);
  }
  bool allow = true;
  // The change handler is called directly with allow set to true; with no data it must clear
  // allow, even for tab 0.
  form.Viewer_TCChanging(0, allow);
  EXPECT_FALSE(allow);
}

TEST_F(Main_Form_Fixture, MainFormGroupAndButtonOrderPerViewer) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  // After a picture loads, the image viewer (index 0) is active, so the group and button lists are
  // compared with entry 0 of each fixture table.
  form.Open_Files({Picture("p.png")});
  EXPECT_EQ(Visible_Groups(form), Viewer_Groups[0]);
  EXPECT_EQ(Visible_Buttons(form.File_Open_B->parentWidget()), Viewer_File_Buttons[0]);
  EXPECT_EQ(Visible_Buttons(form.Tools_Grid_Visible_B->parentWidget()), Viewer_Tool_Buttons[0]);
  // The groups stand below each other and the panel ends with the last one.
  const std::vector<QWidget*> kids = Child_Controls(form.Control_1_P);
  QWidget* last = form.Level_Window_GB;
  // The panel is exactly 2 pixels taller than the bottom edge of Level_Window_GB, so that group is
  // the last one for the image viewer, and it sits below Tools_GB.
  EXPECT_EQ(form.Control_1_P->height(), last->y() + last->height() + 2);
  EXPECT_GT(form.Level_Window_GB->y(), form.Tools_GB->y());
}

TEST_F(Main_Form_Fixture, MainFormControlsAreRewrittenFromTheViewers) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  // Level 100 and window 60 must reach the image viewer's level, the window edit, and the left
  // edit, which shows the edge the slider derived.
  form.Level_Window_S->Set_Level_Window(100, 60);  // through the slider's change event
  EXPECT_EQ(form.Image_Viewer_Frame->Level(), 100);
  EXPECT_EQ(form.Level_Window_Window_E->Value(), 60);
  EXPECT_EQ(form.Level_Window_Left_E->Value(), form.Level_Window_S->Left_Value());
  // Writing the other viewer's controls and coming back shows the same values.
  form.Active_Viewer = 1;
  form.Update_Controls();
  EXPECT_EQ(form.Level_Window_S->Level(), form.Volume_Viewer_State.Level);
  EXPECT_NE(form.Level_Window_S->Level(), 100);
  // Coming back restores 100 and 60 from the image viewer frame, so each viewer keeps its own
  // values and the slider only shows those of the active one.
  form.Active_Viewer = 0;
  form.Update_Controls();
  EXPECT_EQ(form.Level_Window_S->Level(), 100);
  EXPECT_EQ(form.Level_Window_S->Window(), 60);
  EXPECT_EQ(form.Level_Window_Level_E->Value(), 100);
  // The lookup-table kind set from code runs no handler; the user's choice does.
  form.Image_Viewer_Frame->Set_LUT_Kind(2);
  form.Update_Controls();
  EXPECT_EQ(form.Level_Window_LUT_Kind_CB->currentIndex(), 2);
  EXPECT_EQ(form.Level_Window_S->Ruler_Kind(), si_Ruler_Increasing_Color);
  // Inversion follows the button.
  form.Level_Window_Inversion_B->Set_Down(true);
  form.Level_Window_Invert_Color_A->trigger();
  EXPECT_TRUE(form.Image_Viewer_Frame->Inverted_Color());
  // A typed left value equal to the slider's changes nothing.
  const int level = form.Level_Window_S->Level();
  form.Level_Window_Left_E->Set_Value(form.Level_Window_S->Left_Value());
  EXPECT_EQ(form.Level_Window_S->Level(), level);
  // A left edge 10 lower than the slider's does move the slider, and afterwards the level edit and
  // the frame's window must agree with what the slider derived.
  form.Level_Window_Left_E->Set_Value(form.Level_Window_S->Left_Value() - 10);
  EXPECT_EQ(form.Level_Window_Level_E->Value(), form.Level_Window_S->Level());
  EXPECT_EQ(form.Image_Viewer_Frame->Window(), form.Level_Window_S->Window());
}

// Each of the eight edits moves its slider by the value typed, the slider's other edits follow, and the
// values reach the active viewer (the image viewer's cell; the volume viewer's settings); not while busy.
TEST_F(Main_Form_Fixture, MainFormEachSliderEditMovesItsSlider) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  TOXT_Level_Window_Slider* sliders[2] = {form.Level_Window_S, form.Transparency_S};
  TOXT_Spin_Edit* edits[2][4] = {
      {form.Level_Window_Level_E, form.Level_Window_Window_E, form.Level_Window_Left_E, form.Level_Window_Right_E},
      {form.Transparency_Level_E, form.Transparency_Window_E, form.Transparency_Left_E, form.Transparency_Right_E}};
  // The typed values are given in edit order: level, window, left, right. Each differs from what
  // the slider shows at 120/60, so a missing move would show up.
  const int typed[4] = {130, 80, 80, 170};
  for (int g = 0; g < 2; ++g)
    for (int which = 0; which < 4; ++which) {
      form.Active_Viewer = uint8_t(g);
      // Every case starts from the same level 120 and window 60, so earlier cases cannot affect
      // the next one.
      sliders[g]->Set_Level_Window(120, 60);  // the edits follow through the slider's change event
      edits[g][which]->Set_Value(typed[which]);
      const TOXT_Level_Window_Slider& s = *sliders[g];
      // now[] uses the same order as the edits, so now[which] is the value that the typed edit
      // must have set.
      const int now[4] = {s.Level(), s.Window(), s.Left_Value(), s.Right_Value()};
      EXPECT_EQ(now[which], typed[which]) << g << " " << which;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(edits[g][k]->Value(), now[k]) << g << " " << which << " " << k;
      const TVolume_Viewer_Settings& v = form.Volume_Viewer_State;
      // The ternaries pair each group with its target: the frame's window with now[1] and, on the
      // next line, its level with now[0]; the transparency left edge with now[2] and its right
      // edge with now[3].
      EXPECT_EQ(g == 0 ? form.Image_Viewer_Frame->Window() : v.Transparency_Left, now[g == 0 ? 1 : 2]);
      EXPECT_EQ(g == 0 ? form.Image_Viewer_Frame->Level() : v.Transparency_Right, now[g == 0 ? 0 : 3]);
    }
  // With Busy set, the typed 140 must not move the transparency slider.
  form.Busy = true;
  form.Transparency_Level_E->Set_Value(140);
  EXPECT_NE(form.Transparency_S->Level(), 140);
  form.Busy = false;
}

// A value typed that the slider cannot take (a window of 0 or less, an edge beyond the other) becomes the
// nearest one it can, and every edit, the typed one too, shows what the picture is drawn with.
TEST_F(Main_Form_Fixture, MainFormTypedLevelWindowKeepsTheNearestSensibleValue) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  // Data_Loaded is asserted because every case below needs a real study behind the slider.
  form.Open_Files({Dicom("ct.dcm", "rows=30 cols=40 frames=5 intercept=-1024 centers=40 widths=400")});
  ASSERT_TRUE(form.Data_Loaded);
  // Each case holds a label for failure output, the edit to type into, the text typed, and the
  // level, window, left and right values expected after Return.
  const struct {
    const char* what;
    TOXT_Spin_Edit* edit;
    const char* typed;
    int32_t level, window, left, right;
  } cases[] = {
      {"window -50", form.Level_Window_Window_E, "-50", 1064, 1, 1064, 1064},
      {"window 0", form.Level_Window_Window_E, "0", 1064, 1, 1064, 1064},
      {"left above right", form.Level_Window_Left_E, "2000", 1263, 1, 1263, 1263},
      {"right below left", form.Level_Window_Right_E, "500", 864, 1, 864, 864},
  };
  for (const auto& c : cases) {
    // Each case starts from level 1064 and window 400. The assertion pins the left edge at 864, so
    // a failed reset stops the test before anything is typed.
    form.Level_Window_S->Set_Level_Window(1064, 400);
    ASSERT_EQ(form.Level_Window_Left_E->Value(), 864);
    // Focus and selectAll make the typed text replace the edit's contents, and Return commits it
    // as a user would.
    c.edit->setFocus();
    c.edit->selectAll();
    QTest::keyClicks(c.edit, QString::fromLatin1(c.typed));
    QTest::keyClick(c.edit, Qt::Key_Return);
    const TOXT_Level_Window_Slider& s = *form.Level_Window_S;
    // A window of -50 or 0 becomes 1 at the unchanged level 1064. A left edge of 2000, past the
    // right edge, collapses the range to a single value at 1263. A right edge of 500, below the
    // left edge 864, collapses it to 864.
    EXPECT_EQ(s.Level(), c.level) << c.what;
    EXPECT_EQ(s.Window(), c.window) << c.what;
    EXPECT_EQ(s.Left_Value(), c.left) << c.what;
    EXPECT_EQ(s.Right_Value(), c.right) << c.what;
    // All four edits, the typed one included, must show the corrected values, and the frame must
    // draw with the same level and window.
    EXPECT_EQ(form.Level_Window_Level_E->Value(), c.level) << c.what;
    EXPECT_EQ(form.Level_Window_Window_E->Value(), c.window) << c.what;
    EXPECT_EQ(form.Level_Window_Left_E->Value(), c.left) << c.what;
    EXPECT_EQ(form.Level_Window_Right_E->Value(), c.right) << c.what;
    EXPECT_EQ(form.Image_Viewer_Frame->Level(), c.level) << c.what;
    EXPECT_EQ(form.Image_Viewer_Frame->Window(), c.window) << c.what;
  }
}

TEST_F(Main_Form_Fixture, MainFormPresetsWithoutStoredWindowsKeepTheWholeRange) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  // The expected range is read from the loaded data rather than written as numbers.
  const T_DICOM_Data& d = *form.DICOM_Data;
  // The reset is triggered three times. Each time the preset index must stay -1 and the slider
  // must span the data's whole minimum-to-maximum range.
  for (int i = 0; i < 3; ++i) {
    form.Level_Window_Reset_A->trigger();
    EXPECT_EQ(form.Preset_Index, -1);
    EXPECT_EQ(form.Level_Window_S->Left_Value(), d.Minimum_Value);
    EXPECT_EQ(form.Level_Window_S->Right_Value(), d.Maximum_Value);
  }
}

TEST_F(Main_Form_Fixture, MainFormTransparencyResetIsTheMiddleHalf) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  // The data's range and the slider's range are both set to 0..1000, so the reset's result can be
  // checked in round numbers.
  form.DICOM_Data->Minimum_Value = 0;
  form.DICOM_Data->Maximum_Value = 1000;
  form.Transparency_S->Set_Range(0, 1000);
  form.Transparency_Reset_A->trigger();
  // The middle half of 0..1000 starts a quarter in from each end, at 250 and 750. The same values
  // must reach the volume viewer's settings.
  EXPECT_EQ(form.Transparency_S->Left_Value(), 250);
  EXPECT_EQ(form.Transparency_S->Right_Value(), 750);
  EXPECT_EQ(form.Volume_Viewer_State.Transparency_Left, 250);
  EXPECT_EQ(form.Volume_Viewer_State.Transparency_Right, 750);
}

TEST_F(Main_Form_Fixture, MainFormStatusReadOuts) {
  TMain_Form form({}, "/opt/qrn/qrn");
  // After the first call, panel 0 reads with the label Position/Pixel instead of the Pixelposition
  // label it shows at start.
  form.Show_Position(12, 7, 6.0, 3.5);
  EXPECT_EQ(Panel(form, 0), QStringLiteral("12 / 7 : Position/Pixel"));
  // Only the last 14 characters of panel 1 are compared, so the formatting of the millimetre
  // numbers stays open.
  EXPECT_EQ(Panel(form, 1).right(14), QStringLiteral(" : Position/mm"));
  // A negative x clears both position panels back to dashes.
  form.Show_Position(-1, 0, 0, 0);
  EXPECT_EQ(Panel(form, 0), QStringLiteral("- / - : Position/Pixel"));
  EXPECT_EQ(Panel(form, 1), QStringLiteral("- / - : Position/mm"));
  // A negative frame rate leaves panel 6 empty.
  form.Show_Frames_Per_Second(-1);
  EXPECT_TRUE(Panel(form, 6).isEmpty());
}

TEST_F(Main_Form_Fixture, MainFormCloseDuringALoadWaitsForItsEnd) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  const std::string pic = Picture("p.png");
  // A status window whose progress step tries to close the main window, as a click would.
  struct TClosing_Status : IStatus_Window {
    TMain_Form* form;
    bool* closed_inside;
    void Set_Title(const std::string&) override {}
    void Set_Status_Text(const std::string&) override {}
    void Set_Progress(int32_t) override {
      form->close();
      *closed_inside = !form->isVisible();
    }
  };
  bool closed_inside = true;
  // The factory's bool argument is ignored, and each load gets a status window that closes the
  // form from inside its progress step.
  form.DICOM_Data->Status_Window_Factory = [&](bool) {
    auto s = std::make_unique<TClosing_Status>();
    s->form = &form;
    s->closed_inside = &closed_inside;
    return std::unique_ptr<IStatus_Window>(std::move(s));
  };
  form.Open_Files({pic});
  // Open_Files returns with the data loaded and the window still shown. The close request takes
  // effect afterwards, which the wait within Wait_Limit_Ms confirms.
  EXPECT_TRUE(form.Data_Loaded);
  EXPECT_FALSE(closed_inside);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, qrn::test::Wait_Limit_Ms));
}

// The quit key during a load: as the window's close request, the window closes after the load.
TEST_F(Main_Form_Fixture, MainFormQuitDuringALoadClosesAfterIt) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  const std::string pic = Picture("p.png");
  struct TQuitting_Status : IStatus_Window {
    TMain_Form* form;
    bool* closed_inside;
    void Set_Title(const std::string&) override {}
    void Set_Status_Text(const std::string&) override {}
    void Set_Progress(int32_t) override {
      form->File_Quit_A->trigger();
      *closed_inside = *closed_inside || !form->isVisible();
    }
  };
  // closed_inside starts false, and the || in Set_Progress keeps it true once any progress step
  // has found the window hidden, so a single early close is enough to fail the test.
  bool closed_inside = false;
  form.DICOM_Data->Status_Window_Factory = [&](bool) {
    auto s = std::make_unique<TQuitting_Status>();
    s->form = &form;
    s->closed_inside = &closed_inside;
    return std::unique_ptr<IStatus_Window>(std::move(s));
  };
  // Opened as the user does, through the open action (busy while it loads).
  form.Choose_Files = [&](std::vector<std::string>& files, std::string&) {
    files = {pic};
    return true;
  };
  form.File_Open_A->trigger();
  // The load has finished by the time trigger() returns, since Data_Loaded is already true.
  EXPECT_TRUE(form.Data_Loaded);
  EXPECT_FALSE(closed_inside);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, qrn::test::Wait_Limit_Ms));
}

// The quit key pressed in the status window of a load (the active window then) closes the main window
// once the load has ended, as its close button does: pressed during a progress step, or queued while the
// study is being shown (no events run then) and so delivered only after the load.
TEST_F(Main_Form_Fixture, MainFormQuitKeyInTheStatusWindowClosesAfterTheLoad) {
  // The same scenario runs twice: once with the key pressed inside a progress step, and once with
  // the press posted when the status window is destroyed.
  for (const bool queued : {false, true}) {
    SCOPED_TRACE(queued ? "queued after the last progress step" : "in a progress step");
    TMain_Form form({}, "/opt/qrn/qrn");
    Start(form);
    const std::string pic = Picture("p.png");
    // The program's status window; its first progress step makes it the active window and presses Alt+X
    // in it, or queues the press when the study's end of the load lets the window go.
    struct TKey_Status : IStatus_Window {
      // inner is the program's own status window, to which every call is forwarded, so the real
      // Status_Form appears and can receive the key.
      std::unique_ptr<IStatus_Window> inner;
      TMain_Form* form = nullptr;
      bool queued = false;
      bool* pressed = nullptr;
      bool* closed_inside = nullptr;
      // status is a QPointer, so it reads as null once that widget is deleted; the destructor and
      // Set_Progress both check it before use.
      QPointer<QWidget> status;
      // In queued mode the press is posted with Qt::QueuedConnection and runs only when the event
      // loop next gets control. pressed records whether the posting succeeded.
      ~TKey_Status() override {
        if (!queued || !status) return;
        QWidget* target = status;
        *pressed = QMetaObject::invokeMethod(
            target, [target] { QTest::keyClick(target, Qt::Key_X, Qt::AltModifier); }, Qt::QueuedConnection);
      }
      void Set_Title(const std::string& v) override { inner->Set_Title(v); }
      void Set_Status_Text(const std::string& v) override { inner->Set_Status_Text(v); }
      void Set_Progress(int32_t v) override {
        inner->Set_Progress(v);
        // The top-level widgets are searched only until the visible Status_Form has been found
        // once. Later progress steps just forward their calls.
        if (status) return;
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == QStringLiteral("Status_Form") && w->isVisible()) status = w;
        if (!status) return;
        status->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(status));
        ASSERT_EQ(QApplication::activeWindow(), status.data());
        if (queued) return;
        QTest::keyClick(status, Qt::Key_X, Qt::AltModifier);
        *pressed = true;
        *closed_inside = !form->isVisible();
      }
    };
    bool pressed = false, closed_inside = false;
    // The program's factory is copied by value before it is replaced. The new lambda calls this
    // copy, and calling the member instead would recurse into the lambda itself.
    const TStatus_Window_Factory program_factory = form.DICOM_Data->Status_Window_Factory;
    form.DICOM_Data->Status_Window_Factory = [&](bool visible) {
      auto s = std::make_unique<TKey_Status>();
      s->inner = program_factory(visible);
      s->form = &form;
      s->queued = queued;
      s->pressed = &pressed;
      s->closed_inside = &closed_inside;
      return std::unique_ptr<IStatus_Window>(std::move(s));
    };
    form.Choose_Files = [&](std::vector<std::string>& files, std::string&) {
      files = {pic};
      return true;
    };
    form.File_Open_A->trigger();
    // pressed must be true in both modes, so the key was really sent or posted before the outcome
    // is judged.
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(form.Data_Loaded);
    EXPECT_FALSE(closed_inside);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, qrn::test::Wait_Limit_Ms));
  }
}

TEST_F(Main_Form_Fixture, MainFormWheelOverAnyControlGoesToTheImageViewer) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  // Zoom_1_1 sets a known zoom of 100 before the wheel is turned.
  form.Zoom_1_1_A->trigger();
  ASSERT_EQ(form.Zoom_E->Value(), 100);
  const int left = form.Level_Window_Left_E->Value();
  // The angle delta of (0, 120) is one standard wheel notch. It is sent straight to the left edit,
  // which must keep its value while the zoom follows the wheel.
  QWheelEvent wheel(QPointF(5, 5), form.Level_Window_Left_E->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(form.Level_Window_Left_E, &wheel);
  EXPECT_EQ(form.Level_Window_Left_E->Value(), left);
  EXPECT_EQ(form.Zoom_E->Value(), 97);  // one notch away from the user zooms out by about 3 %
  EXPECT_NEAR(form.Image_Viewer_Frame->Zoom_Factor(), 97.0, 1e-9);
}

TEST_F(Main_Form_Fixture, MainFormZoomStepsAndLayoutButtons) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  // Zoom_1_1 leaves its button down while the zoom is 100.
  form.Zoom_1_1_A->trigger();
  EXPECT_TRUE(form.Zoom_1_1_B->Down());
  form.Zoom_Larger_A->trigger();
  // The two steps do not cancel out: 100 grows to 110, then shrinks to 99 rather than back to 100,
  // so the 1:1 button is released.
  EXPECT_EQ(form.Zoom_E->Value(), 110);
  form.Zoom_Smaller_A->trigger();
  EXPECT_EQ(form.Zoom_E->Value(), 99);
  EXPECT_FALSE(form.Zoom_1_1_B->Down());
  // Layout_9_A sets the frame's layout kind to 5 and presses Layout_9_B; Layout_1_B, in the same
  // set, is released.
  form.Layout_9_A->trigger();
  EXPECT_EQ(form.Image_Viewer_Frame->Layout_Kind(), 5);
  EXPECT_TRUE(form.Layout_9_B->Down());
  EXPECT_FALSE(form.Layout_1_B->Down());
}

TEST_F(Main_Form_Fixture, MainFormZeroSpacingSwitchesGridAndMeasuringOff) {
  // The spacing text is passed unchanged to the fixture's Dicom helper.
  const std::string file = Dicom("flat.dcm", "rows=6 cols=8 spacing=0\\\\0");
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({file});
  ASSERT_TRUE(form.Data_Loaded);
  // With zero spacing the size read-out in panel 3 shows dashes, and the grid and measuring
  // buttons are disabled.
  EXPECT_NE(Panel(form, 3).indexOf(QStringLiteral("( - / - /")), -1) << Panel(form, 3).toStdString();
  EXPECT_FALSE(form.Tools_Grid_Visible_B->isEnabled());
  EXPECT_FALSE(form.Tools_Measure_Distance_B->isEnabled());
  // With a spacing both buttons answer again.
  form.Open_Files({Dicom("mm.dcm", "rows=6 cols=8 spacing=0.5\\\\0.5")});
  EXPECT_TRUE(form.Tools_Grid_Visible_B->isEnabled());
  EXPECT_TRUE(form.Tools_Measure_Distance_B->isEnabled());
}

TEST_F(Main_Form_Fixture, MainFormUniformPictureKeepsTheControlsUsable) {
  // Every pixel of the saved picture has the same grey value 77, so the data's minimum and maximum
  // are both 77.
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(qRgb(77, 77, 77));
  ASSERT_TRUE(img.save(QString::fromStdString(Path("flat.png"))));
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Path("flat.png")});
  ASSERT_TRUE(form.Data_Loaded);
  EXPECT_EQ(form.DICOM_Data->Minimum_Value, 77);
  EXPECT_EQ(form.DICOM_Data->Maximum_Value, 77);
  // Over an empty range the level/window reset keeps the left edge at 77 but never a window below
  // 1.
  form.Level_Window_Reset_A->trigger();
  EXPECT_EQ(form.Level_Window_S->Left_Value(), 77);
  EXPECT_GE(form.Level_Window_S->Window(), 1);
  // A quarter of a range of width zero is zero, so the transparency reset puts both edges on 77.
  form.Transparency_Reset_A->trigger();
  EXPECT_EQ(form.Transparency_S->Left_Value(), 77);
  EXPECT_EQ(form.Transparency_S->Right_Value(), 77);
}

TEST_F(Main_Form_Fixture, MainFormHandlersWaitWhileTheStartIsRunning) {
  const std::string pic = Picture("p.png");
  // The file passed at construction is loaded when Start runs, and its status window triggers the
  // open action in every progress step.
  TMain_Form form({pic}, "/opt/qrn/qrn");
  int opened_inside = 0;
  // Choose_Files only counts its calls and returns false, as a cancelled dialog would, so no
  // second load happens.
  form.Choose_Files = [&](std::vector<std::string>&, std::string&) {
    ++opened_inside;
    return false;
  };
  // A status window whose progress step presses Ctrl+O, as a user could while the first load runs.
  struct TPressing_Status : IStatus_Window {
    TMain_Form* form;
    void Set_Title(const std::string&) override {}
    void Set_Status_Text(const std::string&) override {}
    void Set_Progress(int32_t) override { form->File_Open_A->trigger(); }
  };
  form.DICOM_Data->Status_Window_Factory = [&](bool) {
    auto s = std::make_unique<TPressing_Status>();
    s->form = &form;
    return std::unique_ptr<IStatus_Window>(std::move(s));
  };
  Start(form);
  EXPECT_TRUE(form.Data_Loaded);
  // No trigger during the start load may reach the file chooser; once Start has returned, the same
  // action opens it once.
  EXPECT_EQ(opened_inside, 0);
  form.File_Open_A->trigger();  // afterwards the action runs
  EXPECT_EQ(opened_inside, 1);
}

TEST_F(Main_Form_Fixture, MainFormWritesFromCodeRunNoUserHandlers) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Picture("p.png")});
  // Buttons pressed with Set_Down from code must leave the viewer unchanged: interpolation stays
  // off, the layout kind stays 1 and the grid stays hidden.
  form.Zoom_Interpolate_B->Set_Down(true);
  form.Layout_4_B->Set_Down(true);
  form.Tools_Grid_Visible_B->Set_Down(true);
  EXPECT_FALSE(form.Image_Viewer_Frame->Interpolated_Enabled());
  EXPECT_EQ(form.Image_Viewer_Frame->Layout_Kind(), 1);
  EXPECT_FALSE(form.Image_Viewer_Frame->Grid_Enabled());
  // Tab indexes set from code change neither the active viewer nor the frame's slice kind.
  form.Viewer_TC->Set_TabIndex(2);
  EXPECT_EQ(form.Active_Viewer, 0);
  form.Viewer_TC->Set_TabIndex(0);
  form.Image_Selection_TC->Set_TabIndex(1);
  EXPECT_EQ(form.Image_Viewer_Frame->Slice_Kind(), 0);
  // A click on the same buttons does reach the viewer.
  QTest::mouseClick(form.Zoom_Interpolate_B, Qt::LeftButton);
  EXPECT_EQ(form.Image_Viewer_Frame->Interpolated_Enabled(), form.Zoom_Interpolate_B->Down());
  QTest::mouseClick(form.Layout_6_B, Qt::LeftButton);
  EXPECT_EQ(form.Image_Viewer_Frame->Layout_Kind(), 4);
}

// ---- design values of the controls, tab controls, hint timings ----

TEST_F(Main_Form_Fixture, MainFormLevelWindowSlidersStartAtTheirDesignValues) {
  TMain_Form form({}, "/opt/qrn/qrn");
  struct Row {
    TOXT_Level_Window_Slider* s;
    int min, max, increment, level, window, left, right;
  };
  // Transparency_S has no designed increment: it keeps the control's default.
  const Row rows[] = {
      {form.Level_Window_S, 0, 255, 1, 128, 256, 0, 255},
      {form.Transparency_S, 0, 255, 10, 89, 79, 50, 128},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.s->objectName().toStdString());
    EXPECT_EQ(r.s->MinValue(), r.min);
    EXPECT_EQ(r.s->MaxValue(), r.max);
    EXPECT_EQ(r.s->Increment(), r.increment);
    EXPECT_EQ(r.s->Level(), r.level);
    EXPECT_EQ(r.s->Window(), r.window);
    EXPECT_EQ(r.s->Left_Value(), r.left);
    EXPECT_EQ(r.s->Right_Value(), r.right);
    // The option set must match exactly, so an extra option also fails.
    EXPECT_EQ(r.s->Options(),
              (T_Slider_Options{soShowFocus, soJump, soShowRangeLine, soAdjustMainThumb, soToggleThumb}));
  }
  // The tooltip shows level and window, the left and right edges, and the range around them.
  EXPECT_EQ(form.Level_Window_S->toolTip(), QStringLiteral("L: 128,  W: 256,  (0 ... [0 ... 255] ... 255)"));
  // One arrow key moves the level by one grey value, not by ten.
  QTest::keyClick(form.Level_Window_S, Qt::Key_Right);
  EXPECT_EQ(form.Level_Window_S->Level(), 129);
  EXPECT_EQ(form.Level_Window_S->Window(), 256);
}

TEST_F(Main_Form_Fixture, MainFormButtonSliderEditsAndSpinEditsStartAtTheirDesignValues) {
  TMain_Form form({}, "/opt/qrn/qrn");
  struct Row {
    TOXT_Button_Slider_Edit* c;
    int min, max, value, step;
    int toggle;  // 1 toggle, 0 plain, -1 not designed (the control's default)
    bool down;
  };
  const Row rows[] = {
      {form.Image_Selection_BSE, 1, 1, 1, 9, -1, false},
      {form.Axis_Axial_BSE, 1, 1, 1, 9, true, true},
      {form.Axis_Coronal_BSE, 1, 1, 1, 9, true, true},
      {form.Axis_Sagittal_BSE, 1, 1, 1, 9, true, true},
      {form.Axis_Transparency_BSE, 0, 100, 100, 9, true, true},
      {form.Clipping_Volume_Quality_BSE, 1, 1000, 20, 1, false, false},
      {form.Clipping_Rotating_Volume_Quality_BSE, 1, 1000, 20, 1, false, false},
      {form.Clipping_Plane_X_0_BSE, 1, 1, 1, 1, false, false},
      {form.Clipping_Plane_X_1_BSE, 1, 1, 1, 1, false, false},
      {form.Clipping_Plane_Y_0_BSE, 1, 1, 1, 1, false, false},
      {form.Clipping_Plane_Y_1_BSE, 1, 1, 1, 1, false, false},
      {form.Clipping_Plane_Z_0_BSE, 1, 1, 1, 1, false, false},
      {form.Clipping_Plane_Z_1_BSE, 1, 1, 1, 1, false, false},
      {form.Clipping_Pitch_BSE, -90, 90, 0, 1, false, false},
      {form.Clipping_Turn_BSE, -90, 90, 0, 1, false, false},
      {form.Clipping_Roll_BSE, -90, 90, 0, 1, false, false},
      {form.Stereo_Eye_Distance_BSE, 1, 200, 100, 1, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.c->objectName().toStdString());
    EXPECT_EQ(r.c->MinValue(), r.min);
    EXPECT_EQ(r.c->MaxValue(), r.max);
    EXPECT_EQ(r.c->Value(), r.value);
    EXPECT_EQ(r.c->Slider_Increment(), r.step);
    if (r.toggle >= 0) {
      // A control counts as a toggle when its button group index is nonzero.
      EXPECT_EQ(r.c->Button_Group_Index() != 0, r.toggle == 1);
    }
    EXPECT_EQ(r.c->Button_Down(), r.down);
  }
  struct Edit_Row {
    TOXT_Spin_Edit* e;
    int min, max, increment, value;
  };
  // MinValue = MaxValue: no range limit.
  const Edit_Row edits[] = {
      {form.Zoom_E, 0, 0, 1, 0},
      {form.Lighting_Ambient_E, 0, 100, 1, 25},
      {form.Lighting_Diffuse_E, 0, 100, 1, 80},
      {form.Level_Window_Level_E, 0, 0, 1, 0},
      {form.Level_Window_Window_E, 0, 0, 1, 0},
      {form.Level_Window_Left_E, 0, 0, 1, 0},
      {form.Level_Window_Right_E, 0, 0, 1, 0},
      {form.Transparency_Level_E, 0, 0, 1, 0},
      {form.Transparency_Window_E, 0, 0, 1, 0},
      {form.Transparency_Left_E, 0, 0, 1, 0},
      {form.Transparency_Right_E, 0, 0, 1, 0},
  };
  for (const Edit_Row& r : edits) {
    SCOPED_TRACE(r.e->objectName().toStdString());
    EXPECT_EQ(r.e->MinValue(), r.min);
    EXPECT_EQ(r.e->MaxValue(), r.max);
    EXPECT_EQ(r.e->Increment(), r.increment);
    EXPECT_EQ(r.e->Value(), r.value);
  }
}

TEST_F(Main_Form_Fixture, MainFormBothTabControlsShowIconsOnlyWithHotTracking) {
  TMain_Form form({}, "/opt/qrn/qrn");
  for (TOXT_Tab_Control* tc : {form.Viewer_TC, form.Image_Selection_TC}) {
    SCOPED_TRACE(tc->objectName().toStdString());
    EXPECT_FALSE(tc->Show_Tab_Text());
    EXPECT_TRUE(tc->HotTrack());
    ASSERT_EQ(tc->Tabs().Count(), 3);
    // Both tab controls take their icons from the form's Image_List, compared by address.
    EXPECT_EQ(tc->Images(), &form.Image_List);
    // The tab text is hidden, so every tab needs an image index of at least 0 to show an icon.
    for (int i = 0; i < 3; ++i) EXPECT_GE(tc->Tab_Image_Index(i), 0) << i;
  }
  EXPECT_EQ(form.Image_Selection_TC->Tabs().Strings(), (QStringList{"Axial", "Coronal", "Sagittal"}));
  EXPECT_EQ(form.Image_Selection_TC->TabHints(), (QStringList{"Axial slice", "Coronal slice", "Sagittal slice"}));
}

TEST_F(Main_Form_Fixture, MainFormHintTimingsOfTheApplication) {
  TMain_Form form({}, "/opt/qrn/qrn");
  // Polishing applies the application's style, and the hint settings read below depend on it.
  form.ensurePolished();
  form.Level_Window_S->ensurePolished();
  const QStyle* style = QApplication::style();
  // The wake-up delay depends on whether a hint is showing, so any hint left over is hidden and
  // the test waits until none is visible.
  QToolTip::hideText();
  ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, qrn::test::Wait_Limit_Ms));
  // 500 ms before a hint shows, 20 s shown.
  EXPECT_EQ(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, form.Level_Window_S), 500);
  EXPECT_EQ(form.Level_Window_S->toolTipDuration(), 20000);
  EXPECT_EQ(form.File_Open_B->toolTipDuration(), 20000);
  // A control made later gets the same time.
  QWidget later(&form);
  later.ensurePolished();
  EXPECT_EQ(later.toolTipDuration(), 20000);
  // While a hint is showing, the next one follows after 10 ms.
  form.show();
  QToolTip::showText(form.mapToGlobal(QPoint(20, 20)), QStringLiteral("Hint"), &form);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, form.Level_Window_S), 10);
  QToolTip::hideText();
}

// The status bar's index names the slice of the cell chosen last: a click on another cell shows its slice
// there, as its slider does.
TEST_F(Main_Form_Fixture, MainFormCurrentIndexFollowsTheChosenCell) {
  TMain_Form form({}, "/opt/qrn/qrn");
  Start(form);
  form.Open_Files({Dicom("ct.dcm", "rows=8 cols=10 frames=9")});
  ASSERT_TRUE(form.Data_Loaded);
  // Layout_4_A gives the frame several cells, and processing events lets the layout settle before
  // the cells are clicked.
  form.Layout_4_A->trigger();
  QApplication::processEvents();
  TImage_Viewer_Frame* f = form.Image_Viewer_Frame;
  // Each click lands at (1, 1) in a cell's viewport, and the events are processed so the active
  // cell is updated.
  auto click = [&](int cell) {
    QTest::mouseClick(f->Cells[size_t(cell)].Scroll_Box->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
    QApplication::processEvents();
  };
  click(1);
  ASSERT_EQ(f->Get_Active_Cell(), 1);
  // The control counts from 1 and the frame's position from 0, so a value of 8 gives position 7,
  // and panel 6 shows 8.
  form.Image_Selection_BSE->Set_Value(8);
  ASSERT_EQ(f->Position(), 7);
  EXPECT_EQ(Panel(form, 6), QStringLiteral("8 : Current index"));
  click(0);
  ASSERT_EQ(f->Get_Active_Cell(), 0);
  // After cell 0 is chosen, the control and panel 6 show that cell's position plus 1, and that
  // position differs from 7, so a stale panel would fail.
  EXPECT_EQ(form.Image_Selection_BSE->Value(), f->Position() + 1);
  EXPECT_EQ(Panel(form, 6), QString::number(f->Position() + 1) + QStringLiteral(" : Current index"));
  EXPECT_NE(f->Position(), 7);
}

// Every button of the volume viewer's tools shows its glyph: the frames-per-second button draws its "fps"
// as the others draw theirs (dark pixels on the button face).
TEST_F(Main_Form_Fixture, MainFormVolumeToolButtonsShowTheirGlyphs) {
  TMain_Form form({}, "/opt/qrn/qrn");
  for (TOXT_Speed_Button* b : {form.Tools_Frame_Visible_B, form.Tools_FPS_Visible_B, form.Tools_Volume_MIP_B}) {
    // Each button is rendered into an image with no data loaded. A pixel counts as dark when its
    // grey value is below 90, and at least 10 dark pixels count as a visible glyph.
    const QImage shot = b->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) dark += qGray(shot.pixel(x, y)) < 90;
    EXPECT_GE(dark, 10) << b->objectName().toStdString();
  }
}
