#include "app/logic/reading_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "text/codec.h"

namespace cangtou {
namespace {

const ReadingTable kTable = ReadingTable::Parse("看\tkàn\n花\thuā\r\n张\tzhāng\nbad line\n空\t\n");

std::vector<std::string> Utf8(const std::vector<Text>& texts) {
  std::vector<std::string> out;
  for (const Text& t : texts) out.push_back(GbkToUtf8String(t));
  return out;
}

TEST(ReadingTable, ParsesOneCharacterAndReadingPerLine) {
  EXPECT_EQ(kTable.size(), 3u);
  EXPECT_EQ(kTable.Of("看"_gbk.view()), "kàn"_gbk);
  EXPECT_EQ(kTable.Of("花"_gbk.view()), "huā"_gbk);  // CR LF too
  EXPECT_EQ(kTable.Of("空"_gbk.view()), Text());     // an empty reading is skipped
}

TEST(ReadingTable, OneReadingPerCharacterTheGivenOnesFirst) {
  struct Case {
    const char* text;
    std::vector<Text> given;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"看花", {}, {"kàn", "huā"}},
      {"看花", {"kān"_gbk}, {"kān", "huā"}},
      {"看花", {"", "huá"_gbk}, {"kàn", "huá"}},
      {"姓名：张|", {}, {"", "", "", "zhāng", ""}},  // unknown, punctuation, the bar
      {"A张B", {}, {"", "zhāng", ""}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Utf8(kTable.ReadingsOf(Utf8ToGbk(c.text), c.given)), c.expected);
  }
}

// A small table as the build makes it: the characters' common readings and a
// few words, one of them leaving a character open ("-").
const ReadingTable kWords = ReadingTable::Parse(
    "林\tlín\n中\tzhōng\n还\thuán\n有\tyǒu\n是\tshì\n重\tzhòng\n阳\tyáng\n登\tdēng\n"
    "雁\tyàn\n行\txíng\n调\tdiào\n和\thé\n少\tshǎo\n年\tnián\n游\tyóu\n东\tdōng\n西\txī\n"
    "看\tkàn\n花\thuā\n长\tcháng\n相\txiāng\n望\twàng\n千\tqiān\n山\tshān\n"
    "斗\tdòu\n大\tdà\n洲\tzhōu\n头\ttóu\n却\tquè\n系\txì\n船\tchuán\n乐\tlè\n钟\tzhōng\n"
    "振\tzhèn\n锡\txī\n先\txiān\n闻\twén\n",
    "还有\thái yǒu\n还是\thái shì\n重阳\tchóng yáng\n重阳节\tchóng yáng jié\n"
    "重登\tchóng dēng\n雁行\tyàn háng\n调和\ttiáo hé\n少年\tshào nián\n"
    "少年游\tshào nián yóu\n东西\tdōng -\n年游\tnián yǒu\n长相\tzhǎng xiàng\n相望\txiāng wàng\n"
    "千重山\tqiān chóng shān\n山行\tshān háng\n"
    "斗大\tdǒu dà\t95\n大洲\tdà zhōu\t90\n系船\tjì chuán\t60\n"
    "长乐\tcháng lè\t97\n乐钟\tyuè zhōng\t117\n"
    "坏行\tone\n单\tdān\n");  // a count that does not match, a single character: skipped

TEST(ReadingTable, ReadsPolyphonesByTheWordsTheyStandIn) {
  EXPECT_EQ(kWords.phraseCount(), 20u);
  struct Case {
    const char* text;
    std::vector<Text> given;  // the verse's own readings, from the service
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"林中还有", {}, {"lín", "zhōng", "hái", "yǒu"}},
      {"林中还有", {"", "", "huán"_gbk}, {"lín", "zhōng", "hái", "yǒu"}},  // the word wins
      {"还是", {}, {"hái", "shì"}},
      {"重阳", {}, {"chóng", "yáng"}},
      {"重登", {}, {"chóng", "dēng"}},
      {"雁行", {"", "xíng"_gbk}, {"yàn", "háng"}},
      {"调和", {}, {"tiáo", "hé"}},
      // Longest first: 少年游 rather than 少年 then 游, or 年游.
      {"少年游", {}, {"shào", "nián", "yóu"}},
      {"少少年游", {}, {"shǎo", "shào", "nián", "yóu"}},
      // Cut from the start and from the end: the fewer pieces win, then the
      // fewer characters alone, then the cut from the end.
      {"长相望", {}, {"cháng", "xiāng", "wàng"}},           // 长 相望, not 长相 望
      {"千重山行", {}, {"qiān", "chóng", "shān", "xíng"}},  // 千重山 行: two pieces, not three
      // A line of seven pauses after its second and fourth characters: a word
      // across a pause loses to one within (斗大|洲头, not 斗|大洲), though
      // 大洲 (90) is the cheaper word.
      {"斗大洲头却系船", {}, {"dǒu", "dà", "zhōu", "tóu", "què", "jì", "chuán"}},
      // Not a line of verse: no pauses, the cheaper word wins.
      {"斗大洲", {}, {"dòu", "dà", "zhōu"}},
      // Otherwise alike, the cheaper word wins: 长乐 (97), not 乐钟 (117).
      {"振锡先闻长乐钟", {}, {"zhèn", "xī", "xiān", "wén", "cháng", "lè", "zhōng"}},
      {"长乐钟", {}, {"cháng", "lè", "zhōng"}},
      // A word leaving a character open: the verse's reading, else the table's.
      {"东西", {"", "xǐ"_gbk}, {"dōng", "xǐ"}},
      {"东西", {}, {"dōng", "xī"}},
      // No word: the verse's reading, else the character's common one.
      {"还家", {"huán"_gbk}, {"huán", ""}},
      {"看花", {"kān"_gbk}, {"kān", "huā"}},
      // Punctuation and the typing bar never join a word.
      {"重，阳", {}, {"zhòng", "", "yáng"}},
      {"重|", {}, {"zhòng", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Utf8(kWords.ReadingsOf(Utf8ToGbk(c.text), c.given)), c.expected);
  }
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tables the build makes, over lines and words of classical verse where
// today's usual readings mislead: verse_words.txt's readings and rules.
TEST(ReadingTable, ReadsVerseAsAReaderOfVerseWould) {
  const ReadingTable table = ReadingTable::Parse(FileText(CANGTOU_TABLE_DIR "/pinyin.txt"),
                                                 FileText(CANGTOU_TABLE_DIR "/phrases.txt"));
  ASSERT_GT(table.size(), 20000u);
  // Without the dictionary (scripts/fetch-phrases) the table holds the
  // verse words alone, and the cases below that need its words would fail.
  if (table.phraseCount() < 10000) GTEST_SKIP() << "no word-reading dictionary in the build";
  struct Case {
    const char* text;
    std::vector<Text> given;  // what the poem service gives: 还 huán where no word decides
    const char* expected;
  };
  const Text huan = "huán"_gbk;
  const Case cases[] = {
      // 重 before a verb: again.
      {"重寻旧路", {}, "chóng xún jiù lù"},
      {"重到", {}, "chóng dào"},                   // the dictionary says zhòng
      {"露重飞难进", {}, "lù zhòng fēi nán jìn"},  // heavy, before no verb of the list
      {"重视", {}, "zhòng shì"},
      // 还: still before a word of likeness or a doubled word; return elsewhere.
      {"柳色还依依", {"", "", huan}, "liǔ sè hái yī yī"},
      {"还似", {huan}, "hái sì"},
      {"何日还家", {"", "", huan}, "hé rì huán jiā"},
      {"林中还有", {"", "", huan}, "lín zhōng hái yǒu"},
      // 阙, 著, 没 alone: the palace gate, a verb, to sink.
      {"金阙晓钟开万户", {}, "jīn què xiǎo zhōng kāi wàn hù"},
      {"春衫著破", {}, "chūn shān zhuó pò"},
      {"出没风波里", {}, "chū mò fēng bō lǐ"},
      // 兴 the mood, 兴 to rise.
      {"乘兴而来", {}, "chéng xìng ér lái"},
      {"清兴未阑", {}, "qīng xìng wèi lán"},
      {"千古兴亡多少事", {}, "qiān gǔ xīng wáng duō shǎo shì"},
      {"扁舟兴", {}, "piān zhōu xīng"},  // no rule word takes 舟 from 扁舟
      // 发 the hair; 斗 the measure; 几 the low table, and "how many".
      {"明朝散发弄扁舟", {}, "míng zhāo sàn fà nòng piān zhōu"},
      {"发白", {}, "fà bái"},
      {"斗酒十千", {}, "dǒu jiǔ shí qiān"},
      {"倾三斗", {}, "qīng sān dǒu"},
      {"斗争", {}, "dòu zhēng"},
      {"隐几", {}, "yǐn jī"},
      {"明月几时有", {}, "míng yuè jǐ shí yǒu"},
      // Classical words and verse's spelling 沈 for 沉.
      {"伐木丁丁", {}, "fá mù zhēng zhēng"},
      {"沈香亭北", {}, "chén xiāng tíng běi"},
      {"泪未干", {}, "lèi wèi gān"},
      {"覃思", {}, "tán sī"},
      {"冯夷", {}, "píng yí"},
      {"调鼎", {}, "tiáo dǐng"},
      {"校书", {}, "jiào shū"},
      {"入相", {}, "rù xiàng"},
      {"黄卷", {}, "huáng juàn"},
      // Polyphones whose reading the line's sense decides, in lines of verse.
      // 还 still, before a word of likeness, even where a word could take
      // 似 (似旧); 还 return.
      {"还似旧时游上苑", {huan}, "hái sì jiù shí yóu shàng yuàn"},
      {"白首耽书还误身", {"", "", "", "", huan}, "bái shǒu dān shū hái wù shēn"},
      {"陈情一表乞还乡", {}, "chén qíng yī biǎo qǐ huán xiāng"},
      // 重 again, layered; 重 heavy and weighty.
      {"日高犹未启重门", {}, "rì gāo yóu wèi qǐ chóng mén"},
      {"发挥旧事重增焕", {}, "fā huī jiù shì chóng zēng huàn"},
      {"何日重来挂葛巾", {}, "hé rì chóng lái guà gé jīn"},
      {"英石数拳归艇重", {}, "yīng shí shù quán guī tǐng zhòng"},
      {"古者重交多管鲍", {}, "gǔ zhě zhòng jiāo duō guǎn bào"},
      // 为 for whom; 为 to be.
      {"为君持酒劝斜阳", {}, "wèi jūn chí jiǔ quàn xié yáng"},
      {"犹有儿能为我酤", {}, "yóu yǒu ér néng wèi wǒ gū"},
      {"独在异乡为异客", {}, "dú zài yì xiāng wéi yì kè"},
      {"朱冠青戢雪为毛", {}, "zhū guān qīng jí xuě wéi máo"},
      // 相 the minister; 相 each other.
      {"丞相祠堂何处寻", {}, "chéng xiàng cí táng hé chù xún"},
      {"出将入相", {}, "chū jiàng rù xiàng"},
      {"相煎何太急", {}, "xiāng jiān hé tài jí"},
      {"野花山鸟应相笑", {}, "yě huā shān niǎo yīng xiāng xiào"},
      // 强 forcing oneself; 强 strong.
      {"强欲登高去", {}, "qiǎng yù dēng gāo qù"},
      {"强入高楼媚酒家", {}, "qiǎng rù gāo lóu mèi jiǔ jiā"},
      {"兴来自喜犹强健", {}, "xìng lái zì xǐ yóu qiáng jiàn"},
      // 斗 the Dipper; 系 tying; 散 idle; 菲 humble and fragrant.
      {"斗大洲头却系船", {}, "dǒu dà zhōu tóu què jì chuán"},
      {"颖脱难藏冲斗剑", {}, "yǐng tuō nán cáng chōng dǒu jiàn"},
      {"是自在禅并散仙", {}, "shì zì zài chán bìng sǎn xiān"},
      {"松风吹散满山云", {}, "sōng fēng chuī sàn mǎn shān yún"},
      {"菲作不妨为玉引", {}, "fěi zuò bù fáng wéi yù yǐn"},
      {"菲菲身恐堕仙宫", {}, "fēi fēi shēn kǒng duò xiān gōng"},
      // 兴 the mood; 弹 playing; 行 walking; 兰若 a temple.
      {"少年狂兴久已谢", {}, "shào nián kuáng xìng jiǔ yǐ xiè"},
      {"静对凉风弹一曲", {}, "jìng duì liáng fēng tán yī qǔ"},
      {"闫贵安徐行贵常", {}, "yán guì ān xú xíng guì cháng"},
      {"兰若", {}, "lán rě"},
      // 沈 sinks, but is the family name of its own words; 娜 of 婀娜.
      {"几度西陵片月沈", {}, "jǐ dù xī líng piàn yuè chén"},
      {"瘦茎却比沈郎腰", {}, "shòu jīng què bǐ shěn láng yāo"},
      {"娜", {}, "nuó"},
      // 都 the capital; 都 all.
      {"宋都风急命何疏", {}, "sòng dū fēng jí mìng hé shū"},
      {"都无恶少掷枭卢", {}, "dōu wú è shào zhì xiāo lú"},
      // 发 the hair beside what it becomes; 发 to burst forth.
      {"瑶光冷逼萧萧发", {}, "yáo guāng lěng bī xiāo xiāo fà"},
      {"发已星星带已宽", {}, "fà yǐ xīng xīng dài yǐ kuān"},
      {"发无可白方为老", {}, "fà wú kě bái fāng wéi lǎo"},
      {"倘逢黄发识侯嬴", {}, "tǎng féng huáng fà shí hóu yíng"},
      {"春尽灞原白发生", {}, "chūn jìn bà yuán bái fà shēng"},  // 白发 生, not 发生
      {"一山桃杏同时发", {}, "yī shān táo xìng tóng shí fā"},
      // 少 young and the lesser office; 少 few.
      {"少小为儒不自强", {}, "shào xiǎo wéi rú bù zì qiáng"},
      {"福唐少尹平生友", {}, "fú táng shào yǐn píng shēng yǒu"},
      {"多少西风黄叶恨", {}, "duō shǎo xī fēng huáng yè hèn"},
      // 种 planting; 种 a kind.
      {"庭中并种相思树", {}, "tíng zhōng bìng zhòng xiāng sī shù"},
      {"却问人间梅几种", {}, "què wèn rén jiān méi jǐ zhǒng"},
      // 曲 the tune; 曲 the bend, and 韦曲 the place.
      {"曹王旧曲无人收", {}, "cáo wáng jiù qǔ wú rén shōu"},
      {"英词宜和南薰曲", {}, "yīng cí yí hé nán xūn qǔ"},
      {"嘉陵江曲曲江池", {}, "jiā líng jiāng qū qǔ jiāng chí"},
      {"韦曲水边多丽人", {}, "wéi qū shuǐ biān duō lì rén"},
      // 好 to be fond of; 好 good.
      {"好古能文今者谁", {}, "hào gǔ néng wén jīn zhě shuí"},
      {"帅府诗翁真好事", {}, "shuài fǔ shī wēng zhēn hào shì"},
      {"人间好事", {}, "rén jiān hǎo shì"},
      // 为 for someone unsaid.
      {"玉妃为作回风舞", {}, "yù fēi wèi zuò huí fēng wǔ"},
      {"赖有皇天为吐气", {}, "lài yǒu huáng tiān wèi tǔ qì"},
      // 宁 how could, rather; 宁 the peace.
      {"宁知六十余年后", {}, "nìng zhī liù shí yú nián hòu"},
      {"康宁寿考犹余事", {}, "kāng níng shòu kǎo yóu yú shì"},
      // 还 still, without taking 相 from 相处.
      {"乐事还稀苦事多", {}, "lè shì hái xī kǔ shì duō"},
      {"还知天上人难老", {huan}, "hái zhī tiān shàng rén nán lǎo"},
      {"黄钟大吕还相处", {}, "huáng zhōng dà lǚ hái xiāng chǔ"},
      // Names and things of their own: 天台, 贾客, 玄都观, 冯 leaning.
      {"重上天台看海涛", {}, "chóng shàng tiān tāi kàn hǎi tāo"},
      {"贾客船头插战旗", {}, "gǔ kè chuán tóu chā zhàn qí"},
      {"贾谊何须吊屈平", {}, "jiǎ yì hé xū diào qū píng"},
      {"不是玄都观里花", {}, "bù shì xuán dōu guàn lǐ huā"},
      {"静观无物不长灵", {}, "jìng guān wú wù bù cháng líng"},
      {"冯轩尽日不回首", {}, "píng xuān jìn rì bù huí shǒu"},
      {"冯唐何事老为郎", {}, "féng táng hé shì lǎo wéi láng"},
      // 冠 first over; 号 howling; 孱; 舍 the house; 调; 称 fitting; 分 one's lot.
      {"一时毫素冠凌烟", {}, "yī shí háo sù guàn líng yān"},
      {"衣冠不许挂神武", {}, "yī guān bù xǔ guà shén wǔ"},
      {"暮临苔砌百虫号", {}, "mù lín tái qì bǎi chóng háo"},
      {"枉向人间号酒龙", {}, "wǎng xiàng rén jiān hào jiǔ lóng"},
      {"茂弘先进实非孱", {}, "mào hóng xiān jìn shí fēi chán"},
      {"信步篱东过舍南", {}, "xìn bù lí dōng guò shè nán"},
      {"不舍", {}, "bù shě"},
      {"调风弄月醉花前", {}, "tiáo fēng nòng yuè zuì huā qián"},
      {"美人亲翦称腰身", {}, "měi rén qīn jiǎn chèn yāo shēn"},
      {"振穷扫白分无妨", {}, "zhèn qióng sǎo bái fèn wú fáng"},
      {"不愁归路十分难", {}, "bù chóu guī lù shí fēn nán"},
      {"才隽", {}, "cái jùn"},
      // 重 layered after a number, again before a verb; 斗 the Dipper.
      {"晓上青楼十二重", {}, "xiǎo shàng qīng lóu shí èr chóng"},
      {"重对牙签识旧编", {}, "chóng duì yá qiān shí jiù biān"},
      {"永夜寒光浸斗星", {}, "yǒng yè hán guāng jìn dǒu xīng"},
      {"夏屋渠渠高插斗", {}, "xià wū qú qú gāo chā dǒu"},
      // 长 long and ever; 朝 the morning; 若为 how, whole.
      {"银笺欲写长相忆", {}, "yín jiān yù xiě cháng xiāng yì"},
      {"梦回比物镇长灵", {}, "mèng huí bǐ wù zhèn cháng líng"},
      {"振拔崎岖长者心", {}, "zhèn bá qí qū zhǎng zhě xīn"},
      {"朝看西湖到暮烟", {}, "zhāo kàn xī hú dào mù yān"},
      {"郭熙尽巧若为传", {}, "guō xī jìn qiǎo ruò wéi chuán"},
      // 教 let and teach, jiào the teaching; 谩 in vain; 呕 singing.
      {"莫教惊动白鸥群", {}, "mò jiāo jīng dòng bái ōu qún"},
      {"贵妃音律教宁王", {}, "guì fēi yīn lǜ jiāo níng wáng"},
      {"名教中自有乐地", {}, "míng jiào zhōng zì yǒu lè dì"},
      {"航海来探教外传", {}, "háng hǎi lái tàn jiào wài chuán"},
      {"秋蛩春蚓谩吟哦", {}, "qiū qióng chūn yǐn màn yín é"},
      {"洋洋百里起呕吟", {}, "yáng yáng bǎi lǐ qǐ ōu yín"},
      // 和 answering in verse; 和 in harmony.
      {"诗只半联人寡和", {}, "shī zhǐ bàn lián rén guǎ hè"},
      {"和诗送别昭亭路", {}, "hè shī sòng bié zhāo tíng lù"},
      {"春风和气满人间", {}, "chūn fēng hé qì mǎn rén jiān"},
      // 相 each other after 老; 量 of 思量; 空 in vain; 干 dry and seeking,
      // 韩干 the painter.
      {"浩歌谁怕老相催", {}, "hào gē shuí pà lǎo xiāng cuī"},
      {"思量往事今何在", {}, "sī liáng wǎng shì jīn hé zài"},
      {"文采空余锦绣肠", {}, "wén cǎi kōng yú jǐn xiù cháng"},
      {"满衣零泪一时干", {}, "mǎn yī líng lèi yī shí gān"},
      {"尽说干汤功已就", {}, "jìn shuō gān tāng gōng yǐ jiù"},
      {"韩干曹霸画图同", {}, "hán gàn cáo bà huà tú tóng"},
      // Names: 召公, 彭蠡, 周处, 尼父; 累 repeated; 荷 shouldering; 拚.
      {"雅爱甘棠学召公", {}, "yǎ ài gān táng xué shào gōng"},
      {"彭蠡湖连芳草春", {}, "péng lǐ hú lián fāng cǎo chūn"},
      {"周处豪雄亦可人", {}, "zhōu chǔ háo xióng yì kě rén"},
      {"里俗莫轻尼父厄", {}, "lǐ sú mò qīng ní fǔ è"},
      {"祥鼓素琴犹累月", {}, "xiáng gǔ sù qín yóu lěi yuè"},
      {"荷橐瓣香元好在", {}, "hè tuó bàn xiāng yuán hǎo zài"},
      {"为花拚却饮千杯", {}, "wéi huā pàn què yǐn qiān bēi"},
      // 还 still; 重 doubled; 调 tuning; 称 fitting; 叨 receiving unworthily.
      {"腹背还凭逸翮飞", {}, "fù bèi hái píng yì hé fēi"},
      {"重华远矣遗风在", {}, "chóng huá yuǎn yǐ yí fēng zài"},
      {"吴姬对坐调丝簧", {}, "wú jī duì zuò tiáo sī huáng"},
      {"真珠履不称清贫", {}, "zhēn zhū lǚ bù chèn qīng pín"},
      {"文翰叨陪旧服膺", {}, "wén hàn tāo péi jiù fú yīng"},
      // Words the dictionary reads in a modern sense: the slender hand (not
      // the broker), the loom's sound, the mountain, the cup, bearing.
      {"鸣梭轧轧纤纤手", {}, "míng suō yà yà xiān xiān shǒu"},
      {"正是栖栖哭阮涂", {}, "zhèng shì xī xī kū ruǎn tú"},
      {"熊耳山开少室空", {}, "xióng ěr shān kāi shào shì kōng"},
      {"柳溪高会正传觞", {}, "liǔ xī gāo huì zhèng chuán shāng"},
      {"苏武争禁十九年", {}, "sū wǔ zhēng jīn shí jiǔ nián"},
      {"智者无言皆口嘿", {}, "zhì zhě wú yán jiē kǒu mò"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string read;
    for (const Text& r : table.ReadingsOf(Utf8ToGbk(c.text), c.given))
      read += (read.empty() ? "" : " ") + GbkToUtf8String(r);
    EXPECT_EQ(read, c.expected);
  }
}

TEST(ReadingTable, ReadsNoMoreThanALabelCouldShow) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "看";
  EXPECT_EQ(kTable.ReadingsOf(Utf8ToGbk(text)).size(), kMostReadCharacters);
}

TEST(Characters, SplitsGbkAndGb18030Characters) {
  const Text text = Utf8ToGbk("a张，𠀀");  // one, two, two and four bytes
  std::vector<std::size_t> sizes;
  for (std::string_view c : Characters(text)) sizes.push_back(c.size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 2, 4}));
  // A lone first byte at the end (a typing step) stands alone.
  EXPECT_EQ(Characters(Text(std::string("a\xD5"))).size(), 2u);
}

}  // namespace
}  // namespace cangtou
