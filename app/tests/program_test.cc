// End to end: the real window, services and logic on the offscreen platform,
// against a loopback server standing in for the poem service.
#include "app/qt/program.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/logic/poem_history.h"
#include "app/qt/conversions.h"
#include "app/qt/translations.h"
#include "testsupport/loopback_server.h"
#include "text/codec.h"
#include "text/environment.h"

namespace cangtou {
namespace {

const char* const kPoemLines[] = {"张灯结彩迎新春，", "三山五岳任我行。", "春风得意马蹄疾，",
                                  "三生有幸遇知音。"};

testing::LoopbackServer& PoemService() {
  static testing::LoopbackServer* server = [] {
    auto* s = new testing::LoopbackServer();
    std::string element;
    for (const char* line : kPoemLines) element += line;
    s->SetResponse(200, Utf8ToGbk("<html><body><ul><li><div class='commetcontentNew'>" + element +
                                  "</div></li></ul></body></html>")
                            .str());
    return s;
  }();
  return *server;
}

QString Shown(Program& program, Label label) { return program.window().label(label)->text(); }

// Processes events until done() or the limit; true when done.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000) {
  return QTest::qWaitFor(done, milliseconds);
}

void WaitForWorkers(Program& program) {
  ASSERT_TRUE(WaitFor([&] { return program.services().RunningThreads() == 0; }));
  QCoreApplication::processEvents();
}

TEST(Program, PressTypesTheHeaderAndFourPoemLines) {
  PoemService().ClearRequests();
  Program program({.poemServiceHost = PoemService().Host(), .stepMilliseconds = 2});
  program.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
  program.window().edit()->setText(QStringLiteral("张三"));

  QTest::mouseClick(program.window().button(), Qt::LeftButton);
  // The header is typed by the time the handler returns.
  EXPECT_EQ(Shown(program, Label::k1), QStringLiteral("姓名：张三"));
  ASSERT_TRUE(
      WaitFor([&] { return Shown(program, Label::k5) == QString::fromUtf8(kPoemLines[3]); }));
  WaitForWorkers(program);

  EXPECT_EQ(Shown(program, Label::k1), QStringLiteral("姓名：张三"));
  const Label poemLabels[] = {Label::k2, Label::k3, Label::k4, Label::k5};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Shown(program, poemLabels[i]), QString::fromUtf8(kPoemLines[i]));
    EXPECT_EQ(program.services().LabelText(poemLabels[i]), Utf8ToGbk(kPoemLines[i]));
  }
  // The worker paused the typing sound at its end.
  EXPECT_TRUE(program.sound().IsPaused());
  ASSERT_EQ(PoemService().Requests().size(), 1u);
  EXPECT_NE(PoemService().Requests()[0].target.find("w=%u5F20%u4E09%20&num=7"), std::string::npos);
}

TEST(Program, TickedBoxAddsTheScoreAndASecondPressStartsOver) {
  Program program({.poemServiceHost = PoemService().Host(), .stepMilliseconds = 1});
  program.window().show();
  program.window().edit()->setText(QStringLiteral("Bob"));
  QTest::mouseClick(program.window().check(), Qt::LeftButton, Qt::KeyboardModifiers(),
                    QPoint(8, 12));
  ASSERT_TRUE(program.services().IsTicked());

  QTest::mouseClick(program.window().button(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !Shown(program, Label::k5).isEmpty(); }));
  WaitForWorkers(program);
  const QString header = Shown(program, Label::k1);
  EXPECT_TRUE(header.startsWith(QStringLiteral("姓名：Bob【"))) << header.toStdString();
  EXPECT_TRUE(header.endsWith(QStringLiteral("分】")));
  const int score = header.mid(7, header.size() - 9).toInt();
  EXPECT_GE(score, 90);
  EXPECT_LE(score, 100);

  // Unticked, a new press empties the poem labels before typing again.
  QTest::mouseClick(program.window().check(), Qt::LeftButton, Qt::KeyboardModifiers(),
                    QPoint(8, 12));
  QTest::mouseClick(program.window().button(), Qt::LeftButton);
  EXPECT_EQ(Shown(program, Label::k1), QStringLiteral("姓名：Bob"));
  ASSERT_TRUE(WaitFor([&] { return !Shown(program, Label::k5).isEmpty(); }));
  WaitForWorkers(program);
}

TEST(Program, ChooserListsThePicturesAndDrawsTheChosenOne) {
  Program program({.poemServiceHost = PoemService().Host()});
  MainWindow& window = program.window();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QComboBox* combo = window.combo();
  ASSERT_EQ(combo->count(), 4);
  EXPECT_EQ(combo->itemText(0), QStringLiteral("默认"));
  EXPECT_EQ(combo->itemText(1), QStringLiteral("晚霞"));
  EXPECT_EQ(combo->itemText(2), QStringLiteral("竹影"));
  EXPECT_EQ(combo->itemText(3), QStringLiteral("波纹"));
  // 默认, the picture shown, is selected and focused.
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_TRUE(combo->hasFocus() || QApplication::focusWidget() == nullptr);
  EXPECT_EQ(window.background(), BuiltInBackground());

  // An entry chosen from the dropped list is loaded.
  combo->showPopup();
  QAbstractItemView* list = combo->view();
  ASSERT_TRUE(list->isVisible());
  const QRect item = list->visualRect(list->model()->index(2, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(), item.center());
  ASSERT_TRUE(WaitFor([&] { return !list->isVisible(); }, 2000));
  EXPECT_EQ(combo->currentIndex(), 2);
  // Read and decoded on a worker, then shown.
  WaitForWorkers(program);
  EXPECT_EQ(window.background().size(),
            DecodeToImage(ReadWholeFile(RunDirectory() + "/背景/竹影.jpg"_gbk)).size());
  EXPECT_NE(window.background().size(), BuiltInBackground().size());

  // The user moves to the next entry: it is loaded and tiled over the window.
  QTest::keyClick(combo, Qt::Key_Down);
  ASSERT_EQ(combo->currentIndex(), 3);
  const QImage tile = DecodeToImage(ReadWholeFile(RunDirectory() + "/背景/波纹.png"_gbk))
                          .convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(tile.isNull());
  ASSERT_LT(tile.width(), 300);  // so the window shows it repeated
  WaitForWorkers(program);
  EXPECT_EQ(window.background().size(), tile.size());
  const QImage shot = window.grab().toImage();
  const QPoint corner(window.width() - 1, window.height() - 1);
  for (QPoint p : {QPoint(1, 1), QPoint(170, 90), QPoint(455, 130), corner, QPoint(20, 620)})
    EXPECT_EQ(shot.pixel(p), tile.pixel(p.x() % tile.width(), p.y() % tile.height()))
        << p.x() << "," << p.y();
  // The title and seal the built-in picture carries are drawn over this one.
  const QColor seal = shot.pixelColor(46, 176);
  EXPECT_GT(seal.red(), 150);
  EXPECT_LT(seal.green(), 90);

  // 默认 brings the built-in picture back.
  QTest::keyClick(combo, Qt::Key_Home);
  ASSERT_EQ(combo->currentIndex(), 0);
  WaitForWorkers(program);
  EXPECT_EQ(window.background(), BuiltInBackground());
}

// ---- what a person asks of the window ----

const char* const kNotedLines[] = {"看山看水看花来，", "行到江南第一回。", "千里春风吹柳绿，",
                                   "一年好景看梅开。"};

// A page as our own service writes it: credits and the readings it chose
// after the poem element.
testing::LoopbackServer& NotedService() {
  static testing::LoopbackServer* server = [] {
    auto* s = new testing::LoopbackServer();
    std::string page = "<html><body><ul><li><div class='commetcontentNew'>";
    for (const char* line : kNotedLines) page += line;
    page += "</div></li></ul><ol class=\"credits\">\n";
    page += "<li><span class=\"line\">看山看水看花来</span>　李白〔唐〕《独坐敬亭山》</li>\n";
    page += "<li><span class=\"line\">行到江南第一回</span>　杜甫〔唐〕《江南逢李龟年》</li>\n";
    page += "<li><span class=\"line\">千里春风吹柳绿</span>　出处不详</li>\n";
    page +=
        "<li><span "
        "class=\"line\">一年好景看梅开</span>　苏轼〔宋〕《赠刘景文》（据原句改写）</li>\n";
    page += "</ol>\n<ol class=\"pinyin\" hidden>\n<li>kān - - - - - -</li>\n";
    page += "<li>xíng - - - - - -</li>\n<li>- - - - - - -</li>\n<li>- - - - kān - -</li>\n</ol>";
    page += "</body></html>";
    s->SetResponse(200, Utf8ToGbk(page).str());
    return s;
  }();
  return *server;
}

// Pixels of rect (window coordinates) in the labels' blue on a picture at
// twice the density.
int InkIn(const QImage& picture, const QRect& rect) {
  int ink = 0;
  for (int y = 2 * rect.top(); y < 2 * (rect.bottom() + 1); ++y)
    for (int x = 2 * rect.left(); x < 2 * (rect.right() + 1); ++x) {
      const QColor c = picture.pixelColor(x, y);
      ink += std::abs(c.red() - 65) + std::abs(c.green() - 84) + std::abs(c.blue() - 254) < 30;
    }
  return ink;
}

// Pixels of rect on a picture at twice the density that stand clearly apart
// from the background tile beneath them.
int DifferentFromBackground(const QImage& picture, const QImage& tile, const QRect& rect) {
  int different = 0;
  for (int y = rect.top() + 1; y < rect.bottom(); ++y)
    for (int x = rect.left() + 1; x < rect.right(); ++x) {
      const QColor a = picture.pixelColor(2 * x, 2 * y);
      const QColor b = tile.pixelColor(x % tile.width(), y % tile.height());
      different += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                       std::abs(a.blue() - b.blue()) >
                   60;
    }
  return different;
}

class ProgramMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    program =
        std::make_unique<Program>(ProgramOptions{.poemServiceHost = NotedService().Host(),
                                                 .stepMilliseconds = 1,
                                                 .askSavePath = [this](const QString& suggested) {
                                                   suggestedPath = suggested;
                                                   return folder.filePath(QStringLiteral("诗"));
                                                 }});
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
  }
  MainWindow& window() { return program->window(); }

  // Name typed, Enter pressed, the whole poem waited for.
  void Generate(const QString& name) {
    window().edit()->setFocus();
    window().edit()->setText(name);
    QTest::keyClick(window().edit(), Qt::Key_Return);
    ASSERT_TRUE(
        WaitFor([&] { return Shown(*program, Label::k5) == QString::fromUtf8(kNotedLines[3]); }));
    WaitForWorkers(*program);
  }

  // What the menu offers as it opens.
  std::vector<bool> Enabled() {
    emit window().aboutToShowPoemMenu();
    return {window().copyAction()->isEnabled(), window().saveAction()->isEnabled(),
            window().creditsAction()->isEnabled(), window().pinyinAction()->isEnabled()};
  }

  QTemporaryDir folder;
  QString suggestedPath;
  std::unique_ptr<Program> program;
};

TEST_F(ProgramMenuTest, CopySaveAndCreditsWaitForAPoemThenActOnIt) {
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, true}));
  Generate(QStringLiteral("看行"));
  EXPECT_EQ(Shown(*program, Label::k1), QStringLiteral("姓名：看行"));  // Enter pressed 生成
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true}));

  window().copyAction()->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("姓名：看行\n"
                           "看山看水看花来，　李白〔唐〕《独坐敬亭山》\n"
                           "行到江南第一回。　杜甫〔唐〕《江南逢李龟年》\n"
                           "千里春风吹柳绿，\n"
                           "一年好景看梅开。　苏轼〔宋〕《赠刘景文》（据原句改写）\n"));

  window().saveAction()->trigger();
  EXPECT_TRUE(suggestedPath.endsWith(QStringLiteral("/藏头诗-看行.png")));
  const QImage saved(folder.filePath(QStringLiteral("诗.png")));
  ASSERT_FALSE(saved.isNull());  // written, and it decodes
  EXPECT_EQ(saved.size(), QSize(600, 816) * 2);
  // The poem is on it, in the labels' colour, and no control is: where the
  // name field, 生成, the drop-down and the check box stand in the window the
  // picture shows the background alone.
  EXPECT_GT(InkIn(saved, QRect(8, 284, 580, 64)), 500);
  for (QWidget* control :
       {static_cast<QWidget*>(window().edit()), static_cast<QWidget*>(window().button()),
        static_cast<QWidget*>(window().combo()), static_cast<QWidget*>(window().check())}) {
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_EQ(DifferentFromBackground(saved, window().background(), control->geometry()), 0);
  }

  window().creditsAction()->trigger();
  QDialog* dialog = program->services().creditsDialog();
  ASSERT_NE(dialog, nullptr);
  auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("出处表"));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), 4);
  const QStringList rows[] = {
      {QString::fromUtf8(kNotedLines[0]), "李白", "唐", "独坐敬亭山"},
      {QString::fromUtf8(kNotedLines[1]), "杜甫", "唐", "江南逢李龟年"},
      {QString::fromUtf8(kNotedLines[2]), "出处不详", "", ""},
      {QString::fromUtf8(kNotedLines[3]), "苏轼", "宋", "赠刘景文（据原句改写）"},
  };
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(table->item(r, c)->text(), rows[r][c]) << r << "," << c;
  dialog->close();

  // Each line's credit as its tooltip; assistive tools read the whole line.
  EXPECT_EQ(window().label(Label::k2)->toolTip(), QStringLiteral("李白〔唐〕《独坐敬亭山》"));
  EXPECT_EQ(window().label(Label::k4)->toolTip(), QString());
  EXPECT_EQ(window().label(Label::k5)->accessibleName(), QString::fromUtf8(kNotedLines[3]));

  // A new press has no poem until its worker brings one.
  window().edit()->setText(QStringLiteral("看"));
  QTimer::singleShot(0, &window(), [&] { EXPECT_FALSE(Enabled()[0]); });
  QTest::keyClick(window().edit(), Qt::Key_Return);
  WaitForWorkers(*program);
}

TEST_F(ProgramMenuTest, PinyinGoesAboveEveryCharacterTheServicesReadingFirst) {
  Generate(QStringLiteral("看行"));
  PoemLabel* line1 = window().label(Label::k2);
  const QImage plain = line1->grab().toImage();
  EXPECT_TRUE(line1->readings().isEmpty());

  window().pinyinAction()->setChecked(true);
  QCoreApplication::processEvents();
  // 看 is kān where the service says so, else the table's most common kàn.
  ASSERT_EQ(line1->readings().size(), 8);
  EXPECT_EQ(line1->readings()[0], QStringLiteral("kān"));
  EXPECT_EQ(line1->readings()[2], QStringLiteral("kàn"));
  EXPECT_EQ(line1->readings()[1], QStringLiteral("shān"));
  EXPECT_EQ(window().label(Label::k3)->readings()[0], QStringLiteral("xíng"));
  EXPECT_EQ(window().label(Label::k1)->readings()[3], QStringLiteral("kàn"));  // 姓名：看
  EXPECT_NE(line1->grab().toImage(), plain);

  // A poem typed while it is on gets its readings too.
  Generate(QStringLiteral("看行"));
  EXPECT_EQ(window().label(Label::k5)->readings()[4], QStringLiteral("kān"));

  window().pinyinAction()->setChecked(false);
  QCoreApplication::processEvents();
  EXPECT_TRUE(line1->readings().isEmpty());
  EXPECT_EQ(line1->grab().toImage(), plain);
}

const char* const kLongLines[] = {"新月如钩挂柳梢，", "年年花发满城郊。", "快哉风起千帆动，",
                                  "乐在山林意自豪。", "万里长江东去也，", "事如春梦了无痕。",
                                  "如今直上银河去，", "意气风发一声高。"};

testing::LoopbackServer& LongPoemService() {
  static testing::LoopbackServer* server = [] {
    auto* s = new testing::LoopbackServer();
    std::string page = "<html><body><ul><li><div class='commetcontentNew'>";
    for (const char* line : kLongLines) page += line;
    page += "</div></li></ul></body></html>";
    s->SetResponse(200, Utf8ToGbk(page).str());
    return s;
  }();
  return *server;
}

// An eight-character name: its whole poem, four lines a page, turned by a
// click, and copied and saved whole.
TEST(Program, ALongNameGetsItsWholePoemPageByPage) {
  QTemporaryDir folder;
  Program program({.poemServiceHost = LongPoemService().Host(),
                   .stepMilliseconds = 1,
                   .askSavePath = [&](const QString&) { return folder.filePath("长.png"); }});
  MainWindow& window = program.window();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const int narrow = window.edit()->width();
  window.edit()->setText(QStringLiteral("新年快乐万事如意"));
  // The name field widens to show the whole name; a short one keeps today's width.
  EXPECT_GT(window.edit()->width(),
            window.edit()->fontMetrics().horizontalAdvance(window.edit()->text()));
  QTest::keyClick(window.edit(), Qt::Key_Return);
  ASSERT_TRUE(
      WaitFor([&] { return Shown(program, Label::k5) == QString::fromUtf8(kLongLines[3]); }));
  ASSERT_TRUE(WaitFor([&] { return program.state().AwaitingPageTurn(); }));
  EXPECT_TRUE(window.pageCue()->isVisible());
  EXPECT_TRUE(window.pageCue()->text().startsWith(QStringLiteral("第1/2页")));

  QTest::mouseClick(window.label(Label::k3), Qt::LeftButton, {}, QPoint(100, 30));
  ASSERT_TRUE(
      WaitFor([&] { return Shown(program, Label::k5) == QString::fromUtf8(kLongLines[7]); }));
  WaitForWorkers(program);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(Shown(program, static_cast<Label>(k + 2)), QString::fromUtf8(kLongLines[4 + k]));
  EXPECT_TRUE(window.pageCue()->text().startsWith(QStringLiteral("第2/2页")));
  // Page Up goes back; the whole first page shows at once.
  QTest::keyClick(window.edit(), Qt::Key_PageUp);
  EXPECT_EQ(Shown(program, Label::k2), QString::fromUtf8(kLongLines[0]));

  window.copyAction()->trigger();
  QString expected = QStringLiteral("姓名：新年快乐万事如意\n");
  for (const char* line : kLongLines) expected += QString::fromUtf8(line) + "\n";
  EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

  window.saveAction()->trigger();
  const QImage saved(folder.filePath("长.png"));
  ASSERT_FALSE(saved.isNull());
  for (int k = 0; k < 8; ++k) EXPECT_GT(InkIn(saved, QRect(8, 284 + 52 * k, 580, 64)), 300) << k;

  window.edit()->setText(QStringLiteral("张三"));
  EXPECT_EQ(window.edit()->width(), narrow);
}

// What a dialog says in its own words: its buttons, labels and group titles
// (not the file and printer names it lists).
QStringList WordsOf(const QWidget* dialog) {
  QStringList texts;
  for (const QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) texts << b->text();
  for (const QLabel* l : dialog->findChildren<QLabel*>()) texts << l->text();
  for (const QGroupBox* g : dialog->findChildren<QGroupBox*>()) texts << g->title();
  return texts;
}

// The English words of texts, "PNG" and "PDF" (names of formats) and a menu
// item's shortcut after its tab ("Ctrl+C", as keyboards print it) aside.
QStringList EnglishWords(const QStringList& texts) {
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
  QStringList found;
  for (const QString& text : texts)
    for (const QRegularExpressionMatch& m : word.globalMatch(text.section('\t', 0, 0)))
      if (!QStringList{"PNG", "png", "PDF", "pdf"}.contains(m.captured())) found << m.captured();
  return found;
}

// Answers the next modal dialog of type D with answer, once it shows, after
// noting its words.
template <class D>
void AnswerNextDialog(QStringList& words, QTimer& poll, std::function<void(D*)> answer) {
  poll.disconnect();
  QObject::connect(&poll, &QTimer::timeout, [&words, answer] {
    auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!dialog) return;
    words << WordsOf(dialog);
    answer(dialog);
  });
  poll.start(20);
}

// The save dialog, the name field's menu and the 出处 dialog's button speak
// Chinese once Qt's translations are loaded (as the program does after its
// first paint); so do the print dialog, the poem's menu and 选项…: not one
// English word in any of them.
TEST(Program, QtsOwnDialogsSpeakChinese) {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
  ASSERT_TRUE(LoadQtTranslations());
  QTemporaryDir home;
  ::setenv("HOME", home.path().toLocal8Bit().constData(), 1);
  Program program({.poemServiceHost = NotedService().Host(), .stepMilliseconds = 1});
  MainWindow& window = program.window();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.edit()->setText(QStringLiteral("看行"));
  QTest::keyClick(window.edit(), Qt::Key_Return);
  ASSERT_TRUE(
      WaitFor([&] { return Shown(program, Label::k5) == QString::fromUtf8(kNotedLines[3]); }));
  WaitForWorkers(program);

  // The real file dialog: its buttons and labels, then cancelled.
  QStringList texts;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) texts << b->text();
    for (QLabel* l : dialog->findChildren<QLabel*>()) texts << l->text();
    dialog->reject();
  });
  poll.start(20);
  window.saveAction()->trigger();
  poll.stop();
  const QString all = texts.join(QLatin1Char('|'));
  EXPECT_TRUE(all.contains(QStringLiteral("保存"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("取消"))) << all.toStdString();
  for (const char* english : {"Save", "Cancel", "Look in", "File name", "Files of type"})
    EXPECT_FALSE(all.contains(QLatin1String(english))) << english << " in " << all.toStdString();

  // The name field's own context menu.
  std::unique_ptr<QMenu> menu(window.edit()->createStandardContextMenu());
  QStringList items;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) items << a->text();
  EXPECT_TRUE(items.join(QLatin1Char('|')).contains(QStringLiteral("复制")))
      << items.join('|').toStdString();
  for (const QString& item : items)
    EXPECT_FALSE(item.contains(QLatin1String("Copy"))) << item.toStdString();

  window.creditsAction()->trigger();
  QDialog* credits = program.services().creditsDialog();
  ASSERT_NE(credits, nullptr);
  auto* close = credits->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close);
  EXPECT_EQ(close->text(), QStringLiteral("关闭"));
  QStringList words = texts + items + WordsOf(credits);
  credits->close();

  QTimer answer;
  AnswerNextDialog<QPrintDialog>(words, answer, [](QPrintDialog* d) { d->reject(); });
  window.printAction()->trigger();
  answer.stop();
  EXPECT_FALSE(words.filter(QStringLiteral("打印")).isEmpty()) << words.join('|').toStdString();
  AnswerNextDialog<QDialog>(words, answer, [](QDialog* d) { d->reject(); });
  window.optionsAction()->trigger();
  ASSERT_TRUE(WaitFor([&] { return words.contains(QStringLiteral("恢复默认")); }));
  answer.stop();
  for (QAction* a : window.poemMenu()->actions()) words << a->text();
  EXPECT_EQ(EnglishWords(words), QStringList()) << words.join('|').toStdString();
}

// 静音, the choices and the history are kept in the person's folders and
// found there by the next run.
TEST(Program, MuteChoicesAndHistoryOutliveTheRun) {
  QTemporaryDir folders;
  const std::string config = (folders.path() + "/config").toStdString();
  const std::string data = (folders.path() + "/data").toStdString();
  {
    Program program({.poemServiceHost = NotedService().Host(),
                     .stepMilliseconds = 1,
                     .configFolder = config,
                     .dataFolder = data});
    MainWindow& window = program.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(WaitFor([&] { return program.state().History() != nullptr; }));
    window.muteAction()->trigger();
    EXPECT_TRUE(program.state().CurrentSettings().muted);

    // 选项…: five characters, the name at the end.
    QTimer::singleShot(0, &window, [&] {
      auto* dialog = window.findChild<QDialog*>(QStringLiteral("选项"));
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QComboBox*>(QStringLiteral("每句字数"))->setCurrentIndex(1);
      dialog->findChild<QComboBox*>(QStringLiteral("名字在句中"))->setCurrentIndex(1);
      dialog->findChild<QDialogButtonBox*>()->buttons().first()->click();
    });
    window.optionsAction()->trigger();
    ASSERT_TRUE(WaitFor([&] { return program.state().CurrentSettings().choices.num == 5; }));

    window.edit()->setText(QStringLiteral("看行"));
    QTest::keyClick(window.edit(), Qt::Key_Return);
    ASSERT_TRUE(
        WaitFor([&] { return Shown(program, Label::k5) == QString::fromUtf8(kNotedLines[3]); }));
    WaitForWorkers(program);
    EXPECT_TRUE(NotedService().LastRequest().target.ends_with("&num=5&type=2&yayuntype=3"));
    EXPECT_FALSE(program.sound().IsPlaying());  // muted: the sound never began
  }
  Program next({.poemServiceHost = NotedService().Host(),
                .stepMilliseconds = 1,
                .configFolder = config,
                .dataFolder = data});
  next.window().show();
  ASSERT_TRUE(WaitFor([&] { return next.state().History() != nullptr; }));
  EXPECT_TRUE(next.state().CurrentSettings().muted);
  EXPECT_EQ(next.state().CurrentSettings().choices.type, 2);
  // 历史 lists the poem; 显示 puts it back on the window.
  emit next.window().historyMenu()->aboutToShow();
  const QList<QAction*> entries = next.window().historyMenu()->actions();
  ASSERT_EQ(entries.size(), 1);
  EXPECT_TRUE(entries[0]->text().startsWith(QStringLiteral("看行")));
  entries[0]->menu()->actions()[0]->trigger();
  EXPECT_EQ(Shown(next, Label::k1), QStringLiteral("姓名：看行"));
  EXPECT_EQ(Shown(next, Label::k2), QString::fromUtf8(kNotedLines[0]));
}

// A click on the poem while it types: the rest appears at once. The steps
// are long enough (3 s) that the poem could not finish in the wait otherwise.
TEST(Program, AClickOnThePoemFinishesTheTypingAtOnce) {
  Program program({.poemServiceHost = PoemService().Host(), .stepMilliseconds = 3000});
  program.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
  program.window().edit()->setText(QStringLiteral("张三"));
  // Clicked while the header types, inside the press.
  QTimer::singleShot(100, &program.window(), [&] {
    QTest::mouseClick(program.window().label(Label::k3), Qt::LeftButton, {}, QPoint(100, 30));
  });
  QTest::mouseClick(program.window().button(), Qt::LeftButton);
  EXPECT_EQ(Shown(program, Label::k1), QStringLiteral("姓名：张三"));
  ASSERT_TRUE(
      WaitFor([&] { return Shown(program, Label::k5) == QString::fromUtf8(kPoemLines[3]); }, 8000));
  WaitForWorkers(program);
  EXPECT_TRUE(program.sound().IsPaused());
}

// Closing the window while a header or a poem is being typed ends the
// process at once and cleanly, whatever the workers are doing. "At once" is
// told by events, not by a clock: the child fails with code 3 when the
// typing goes on past the close (the header typed to its end, the close key
// handled and the process still there).
class ProgramCloseDeathTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramCloseDeathTest, EndsAtOnceWithCodeZero) {
  const std::string when = GetParam();
  EXPECT_EXIT(
      {
        // Real 300 ms steps: the header of a long name alone takes seconds.
        Program program({.poemServiceHost = PoemService().Host()});
        program.window().show();
        program.window().edit()->setText(QStringLiteral("欧阳长名字很长的一位客人"));
        if (when == "header") {
          QTimer::singleShot(700, &program.window(), [&] { program.window().close(); });
          QTest::mouseClick(program.window().button(), Qt::LeftButton);
          std::_Exit(3);  // the click returns once the header is typed: too late
        } else {
          Program* p = &program;
          QTimer::singleShot(0, &program.window(), [p] {
            // The click returns once the header is typed and the worker runs;
            // as soon as it types line 1, Esc closes the window.
            QTest::mouseClick(p->window().button(), Qt::LeftButton);
            (void)QTest::qWaitFor([p] { return !p->services().LabelText(Label::k2).empty(); },
                                  20000);
            QTest::keyClick(p->window().edit(), Qt::Key_Escape);
            std::_Exit(3);  // the close did not end the process
          });
        }
        program.Run();
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(While, ProgramCloseDeathTest, ::testing::Values("header", "poem"),
                         [](const auto& row) { return std::string(row.param); });

}  // namespace
}  // namespace cangtou
