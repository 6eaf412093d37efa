/*
 * Builds the program information window and drives its picture animation. The constructor lays out
 * nested aligned panels, nine text labels, a link label, an animated logo and a 64-pixel fractal
 * image, then fills and sizes them. Set_Confirm_Visible(true) shows OK and starts a timer whose
 * first tick creates a TFractal_Animation from that image plus a 10 ms fade timer; each fade tick
 * steps the animation and paints its picture. Stop_Requested, set by OK, Enter, Esc or closing, is
 * passed on at the next tick, after which the animation ends and the window closes. Clicks on the
 * image or logo open the link.
 */
#include "app/program_information/Informationen_Unit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMovie>
#include <QPushButton>
#include <QScreen>

#include "app/common/Diverse_Unit.h"
#include "components/HotLabel.h"
#include "components/OXT_Control_Panel_Unit.h"
#include "platform/Align_Unit.h"
#include "platform/Platform_Unit.h"

#ifndef QRN_VERSION
#error "QRN_VERSION comes from the project's version in CMakeLists.txt"
#endif

// The window's pictures live in a resource of this static library: registered before first use.
static void Init_Informationen_Resource() { Q_INIT_RESOURCE(Informationen); }

namespace qrn {

namespace {

// Appearance and text of one stacked label; name becomes its object name.
struct TLabel_Design {
  const char* name;
  int pixel_size;
  bool bold, italic;
  QColor color;
  const char* text;  // lines separated by "\n"
};

const QColor kBlack(0, 0, 0);

// Informationen_0_L .. Informationen_8_L, stacked from the top.
const TLabel_Design kLabels[9] = {{"Informationen_0_L", 27, true, false, kBlack, "QRN - Orvantis"},
                                  {"Informationen_1_L", 13, true, false, kBlack, "Version V " QRN_VERSION},
                                  {"Informationen_2_L", 13, true, false, kBlack, "Made by the QRN developers"},
                                  {"Informationen_3_L", 13, true, true, QColor(0x90, 0, 0),
                                   "This program is an experimental software system\n"
                                   "and is not a validated safety-conscious medical product.\n"
                                   "Any use in the medical field requires proper medical supervision."},
                                  {"Informationen_4_L", 13, true, false, kBlack, "System Requirements:"},
                                  {"Informationen_5_L", 10, false, false, kBlack,
                                   "Operating System: Linux (64-bit) with Qt 6\n"
                                   "Graphics: OpenGL 2.1 with 3D textures and GLSL 1.20\n"
                                   "Video RAM: 256 MB for the high texture resolution\n"
                                   "Screen Resolution: 1280 x 1024 or higher\n"
                                   "Main memory RAM: 2 GB or more"},
                                  {"Informationen_6_L", 13, true, false, kBlack, "Acknowledgements:"},
                                  {"Informationen_7_L", 10, false, true, kBlack,
                                   "The Qt Project, for the Qt toolkit\n"
                                   "The OpenSSL Project, for libcrypto\n"
                                   "The authors of libtiff, libjpeg, zlib, DCMTK, GDCM and pydicom"},
                                  {"Informationen_8_L", 13, true, false, kBlack, "Internet:"}};

// Size set in pixels, so text height does not follow the font's point scaling.
QFont Label_Font(int pixel_size, bool bold, bool italic) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixel_size);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

// A captionless aligned panel owned by its parent; bevelled ones get a raised outer and lowered
// inner bevel, others none.
TOXT_Control_Panel* Panel(QWidget* parent, const char* name, TAlign align, bool bevelled) {
  auto* p = new TOXT_Control_Panel(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->Set_Caption("");
  p->Set_BevelOuter(bevelled ? bvRaised : bvNone);
  if (bevelled) p->Set_BevelInner(bvLowered);
  p->Set_Align(align);
  return p;
}

// Copies row by row through scanLine because QImage rows may be padded past 3 * Width bytes.
QImage To_QImage(const TRGB_Image& image) {
  QImage q(image.Width, image.Height, QImage::Format_RGB888);
  for (int32_t y = 0; y < image.Height; ++y) {
    auto* line = q.scanLine(y);
    for (int32_t x = 0; x < image.Width; ++x) {
      const TRGB& c = image.At(x, y);
      line[3 * x] = c.R;
      line[3 * x + 1] = c.G;
      line[3 * x + 2] = c.B;
    }
  }
  return q;
}

// The picture at the given size; black where there is none.
TRGB_Image From_QImage(const QImage& source, int32_t width, int32_t height) {
  // The black image is built first so a null source still yields the requested size; scaled
  // ignores the aspect ratio and the conversion gives three bytes per pixel.
  TRGB_Image image{width, height, std::vector<TRGB>(size_t(width) * size_t(height))};
  if (source.isNull()) return image;
  const QImage q = source.scaled(width, height).convertToFormat(QImage::Format_RGB888);
  for (int32_t y = 0; y < height; ++y) {
    const auto* line = q.constScanLine(y);
    for (int32_t x = 0; x < width; ++x) image.At(x, y) = {line[3 * x], line[3 * x + 1], line[3 * x + 2]};
  }
  return image;
}

}  // namespace

// WA_DeleteOnClose makes every close, including the one after the animation ends, destroy the
// form.
TInformationen_Form::TInformationen_Form(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) {
  Init_Informationen_Resource();
  setObjectName(QStringLiteral("Informationen_Form"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Program Information"));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(632, 438);
  Attach_Standard_Align(this);
  Create_Layout();
  Start_Timer = new QTimer(this);
  Start_Timer->setObjectName(QStringLiteral("Start_Timer"));
  // Not single-shot: Start_TimerTimer stops it at its first timeout.
  Start_Timer->setInterval(200);
  connect(Start_Timer, &QTimer::timeout, this, [this] { Guarded([this] { Start_TimerTimer(); }); });
  FormCreate();
}

TInformationen_Form::~TInformationen_Form() = default;

void TInformationen_Form::Create_Layout() {
  Background_P = Panel(this, "Background_P", alClient, false);
  Background_P->Set_MarginLeft(2);
  Background_P->Set_MarginTop(2);
  Background_P->Set_MarginRight(2);
  Background_P->Set_MarginBottom(2);
  Background_P->Set_MarginBetweenClients(2);

  Bestaetigen_P = Panel(Background_P, "Bestaetigen_P", alBottom, false);
  Bestaetigen_P->resize(628, 30);
  Bestaetigen_B = new QPushButton(QStringLiteral("OK"), Bestaetigen_P);
  Bestaetigen_B->setObjectName(QStringLiteral("Bestaetigen_B"));
  Bestaetigen_B->setGeometry(277, 3, 75, 25);
  // OK stays hidden until Set_Confirm_Visible(true).
  Bestaetigen_B->hide();
  connect(Bestaetigen_B, &QPushButton::clicked, this, [this] { Bestaetigen_BClick(); });

  Programmentwicklung_P = Panel(Background_P, "Programmentwicklung_P", alClient, true);
  Programmentwicklung_P->Set_MarginBetweenClients(2);

  Programmentwicklung_0_P = Panel(Programmentwicklung_P, "Programmentwicklung_0_P", alLeft, false);
  Programmentwicklung_0_P->resize(79, 400);
  Programmentwicklung_0_P->Set_AlignClients(ccaVerticalFixed);
  // A 68-pixel bevelled frame around a 64-pixel paint panel inset by 2 on each side.
  Fraktal_P = Panel(Programmentwicklung_0_P, "Fraktal_P", alNone, true);
  Fraktal_P->setGeometry(5, 10, 68, 68);
  Fraktal_Paint_P = Panel(Fraktal_P, "Fraktal_Paint_P", alNone, false);
  Fraktal_Paint_P->setGeometry(2, 2, 64, 64);
  // The filter sits on both the panel and the image covering it, so a click on either reaches
  // eventFilter.
  Fraktal_Paint_P->installEventFilter(this);
  Fraktal_Paint_I = new QLabel(Fraktal_Paint_P);
  Fraktal_Paint_I->setObjectName(QStringLiteral("Fraktal_Paint_I"));
  Fraktal_Paint_I->setGeometry(0, 0, 64, 64);
  // The resource picture, of whatever size, is drawn at the label's 64 x 64; animation frames
  // replace it later.
  Fraktal_Paint_I->setScaledContents(true);
  Fraktal_Paint_I->setCursor(Qt::PointingHandCursor);
  Fraktal_Paint_I->setPixmap(QPixmap(QStringLiteral(":/informationen/Fraktal.png")));
  Fraktal_Paint_I->installEventFilter(this);

  Programmentwicklung_1_P = Panel(Programmentwicklung_P, "Programmentwicklung_1_P", alClient, false);
  Programmentwicklung_1_P->Set_MarginTop(8);
  Programmentwicklung_1_P->Set_MarginRight(8);
  Programmentwicklung_1_P->Set_MarginBetweenClients(5);
  for (int i = 0; i < 9; ++i) {
    const TLabel_Design& d = kLabels[i];
    auto* label = new QLabel(Programmentwicklung_1_P);
    label->setObjectName(QString::fromLatin1(d.name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFont(Label_Font(d.pixel_size, d.bold, d.italic));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, d.color);
    label->setPalette(p);
    label->setGeometry(0, 30 * i, 500, 20);  // the stacking order follows the design positions
    Set_Align(label, alTop);
    Informationen_L[i] = label;
  }
  Internet_P = Panel(Programmentwicklung_1_P, "Internet_P", alTop, false);
  // y = 300 lies past the last label's 240, so the top stack places the link row after all nine
  // labels.
  Internet_P->setGeometry(0, 300, 500, 40);
  Internet_P->Set_MarginBetweenClients(8);
  QRN_Logo = new QLabel(Internet_P);
  QRN_Logo->setObjectName(QStringLiteral("QRN_Logo"));
  QRN_Logo->setCursor(Qt::PointingHandCursor);
  QRN_Logo->resize(120, 40);
  Set_Align(QRN_Logo, alLeft);
  QRN_Logo->installEventFilter(this);
  // Parented to the form, so it goes with it; it plays from construction on.
  logo_movie_ = new QMovie(QStringLiteral(":/informationen/QRN_Logo.gif"), QByteArray(), this);
  QRN_Logo->setMovie(logo_movie_);
  logo_movie_->start();
  Informationen_10_L = new TOXT_Hot_Label(Internet_P);
  Informationen_10_L->setObjectName(QStringLiteral("Informationen_10_L"));
  Informationen_10_L->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont link_font = Label_Font(13, false, false);
  link_font.setUnderline(true);
  Informationen_10_L->setFont(link_font);
  Set_Align(Informationen_10_L, alClient);
}

void TInformationen_Form::FormCreate() {
  for (int i = 0; i < 9; ++i) Informationen_L[i]->setText(QString::fromUtf8(kLabels[i].text));
  // The product page is not one of the hot label's own address kinds (https).
  Informationen_10_L->Set_ValidateURL(false);
  Informationen_10_L->Set_Caption(Help_Page_Url);
  // Each label as high as its wrapped text at the width the layout gives it.
  auto realign = [](QWidget* w) {
    if (TAligner* a = TAligner::Of(w)) a->Realign();
  };
  // Outer panels first, so Programmentwicklung_1_P has its final width before the labels are
  // measured.
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(Background_P),
                     static_cast<QWidget*>(Programmentwicklung_P), static_cast<QWidget*>(Programmentwicklung_1_P)})
    realign(w);
  // Each label keeps the width the aligner gave it and takes the height its wrapped text needs
  // there; the next call restacks them with these heights.
  for (QLabel* label : Informationen_L) label->resize(label->width(), label->heightForWidth(label->width()));
  realign(Programmentwicklung_1_P);
  realign(Programmentwicklung_0_P);
  // Read after layout; the animation computes its frames at this size.
  Fractal_Width = Fraktal_Paint_I->width();
  Fractal_Height = Fraktal_Paint_I->height();
  // Centred on the primary screen; without one the position stays unchanged.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect g = screen->geometry();
    move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
  }
}

// Hiding OK leaves a pending start timer or a running animation alone.
void TInformationen_Form::Set_Confirm_Visible(bool value) {
  Bestaetigen_B->setVisible(value);
  if (value) Start_Timer->start();
}

// Stopping here makes the timer fire once; the check prevents a second animation if it is started
// again.
void TInformationen_Form::Start_TimerTimer() {
  Start_Timer->stop();
  if (!animation_) Run_Fractal_Animation();
}

// Starts from whatever pixmap the image currently shows, scaled to the measured size.
void TInformationen_Form::Run_Fractal_Animation() {
  const QImage picture = Fraktal_Paint_I->pixmap().toImage();
  animation_ = std::make_unique<TFractal_Animation>(From_QImage(picture, Fractal_Width, Fractal_Height), [this] {
    // A distribution over the form's random_ engine, giving values in [0, 1) as TFractal_Animation
    // expects.
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    return u(random_);
  });
  // A stop requested before this point ends the animation at its first tick, before any frame is
  // computed.
  animation_->Stop_Requested = Stop_Requested;
  Fade_Timer = new QTimer(this);
  Fade_Timer->setObjectName(QStringLiteral("Fade_Timer"));
  // One Step per tick: a full cycle is 255 + 1200 + 1200 + 255 = 2910 ticks, about 29 s at the
  // nominal interval.
  Fade_Timer->setInterval(10);
  connect(Fade_Timer, &QTimer::timeout, this, [this] { Guarded([this] { Fade_TimerTimer(); }); });
  Fade_Timer->start();
}

// Forwards the form's flag, so OK takes effect at the next tick rather than at once.
void TInformationen_Form::Fade_TimerTimer() {
  if (!animation_) return;
  if (Stop_Requested) animation_->Request_Stop();
  if (!animation_->Step()) {
    // The animation ends before close(), whose closeEvent calls End_Animation again; the nulled
    // timer and reset pointer make that second call do nothing. Returning at once keeps the closed
    // form untouched.
    End_Animation();
    close();
    return;
  }
  // Paints whichever image Step chose: picture blend or fractal frame.
  Draw_Fractal(animation_->Image());
}

void TInformationen_Form::Draw_Fractal(const TRGB_Image& image) {
  Fraktal_Paint_I->setPixmap(QPixmap::fromImage(To_QImage(image)));
}

void TInformationen_Form::End_Animation() {
  // deleteLater rather than delete, because this can run inside the timer's own timeout handler.
  if (Fade_Timer) {
    Fade_Timer->stop();
    Fade_Timer->deleteLater();
    Fade_Timer = nullptr;
  }
  animation_.reset();
}

void TInformationen_Form::Bestaetigen_BClick() { Stop_Requested = true; }

void TInformationen_Form::Fraktal_Paint_PDblClick() { Open_Internet_Link(); }

void TInformationen_Form::QRN_LogoClick() { Open_Internet_Link(); }

void TInformationen_Form::Open_Internet_Link() { Informationen_10_L->Click(); }

void TInformationen_Form::closeEvent(QCloseEvent* event) {
  // The close box during the animation: the timers stop before the window goes.
  Stop_Requested = true;
  // Stopping Start_Timer too keeps a pending start from creating an animation on a closing form.
  Start_Timer->stop();
  End_Animation();
  QWidget::closeEvent(event);
}

void TInformationen_Form::keyPressEvent(QKeyEvent* event) {
  // OK is the default and the cancel button: Enter and Esc press it while it is shown.
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && Bestaetigen_B->isVisible()) {
    Bestaetigen_B->click();
    return;
  }
  // Other keys, and these keys while OK is hidden, get the default handling.
  QWidget::keyPressEvent(event);
}

bool TInformationen_Form::eventFilter(QObject* watched, QEvent* event) {
  // Any left-button release on the fractal image, its panel or the logo opens the link; returning
  // true consumes the event.
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == Fraktal_Paint_P || watched == Fraktal_Paint_I) {
      Guarded([this] { Fraktal_Paint_PDblClick(); });
      return true;
    }
    if (watched == QRN_Logo) {
      Guarded([this] { QRN_LogoClick(); });
      return true;
    }
  }
  // Other events and other watched objects take the normal path.
  return QWidget::eventFilter(watched, event);
}

}  // namespace qrn
