/*
 * Makes made-up names for the quality tool and the reader panel from two sets of lists.
 * QualityNames always starts from a fixed seed, so the same count gives the same names on every
 * call. PanelNames starts from the caller's seed and draws its surnames and given characters
 * through two Decks that share one generator. Both loop until `count` names exist, so a count of
 * zero or less gives an empty vector.
 */
#include "service/core/tools/made_up_names.h"

#include <iterator>

#include "service/core/splitmix.h"

namespace cangtou::poemsvc {

const std::u32string_view kQualitySurnames =
    U"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程"
    U"苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵"
    U"万钱严覃武戴莫孔向汤";
const std::u32string_view kQualityCompoundSurnames[8] = {U"欧阳", U"司马", U"诸葛", U"上官",
                                                         U"东方", U"慕容", U"皇甫", U"令狐"};
const std::u32string_view kQualityGiven =
    U"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏辉建国文斌宇浩凯健俊帆帅旭宁"
    U"亮飞彬鑫博子晨欣怡佳琪雨婷雪慧梦思涵悦颖瑶露倩琳晶莉燕蓉丹晓海波志刚春梅晴云峰林森磊宏"
    U"伦嘉诚毅坤晖清远德荣家振成立新世天永安泽轩然一浩宸睿瑞祥福寿康乐心和美艺婉婷萱馨语诗可";

const std::u32string_view kPanelSurnames =
    U"柳岳温鲁施殷乔骆邢裴祝窦章翟卜俞庞齐甘纪屈项靳宗阮柯苗管车";
const std::u32string_view kPanelCompoundSurnames[8] = {U"南宫", U"西门", U"尉迟", U"端木",
                                                       U"澹台", U"公冶", U"闻人", U"赫连"};
const std::u32string_view kPanelGiven =
    U"逸瀚霖昕珂琦璐筠菁蔚若岚澄朗舒翰钧骏铭烨炜瑜珊蕾薇茜芸茵韵沛湘潇澜漪泓淳沁竹松柏桐枫梓楠"
    U"棠荷莲菊曦光辰星月秋冬";

std::vector<std::u32string> QualityNames(int count) {
  SplitMix64 rng{20261212};
  std::vector<std::u32string> out;
  while (static_cast<int>(out.size()) < count) {
    std::u32string name;
    // The shape decides the name's form. Shape 0 gives a compound surname and two given
    // characters. Shapes 1-3 give one surname and one given character. Shapes 4-9 give one surname
    // and two given characters.
    const std::size_t shape = rng.Below(10);
    if (shape == 0)
      name = kQualityCompoundSurnames[rng.Below(std::size(kQualityCompoundSurnames))];
    else
      name = kQualitySurnames[rng.Below(kQualitySurnames.size())];
    // For example, shape 2 gives one given character (a two-character name), shape 7 gives two
    // (three characters), and shape 0 gives two after a two-character surname (four characters).
    const std::size_t given = shape == 0 ? 2 : shape < 4 ? 1 : 2;
    for (std::size_t k = 0; k < given; ++k) name += kQualityGiven[rng.Below(kQualityGiven.size())];
    out.push_back(name);
  }
  return out;
}

namespace {

// Characters drawn without putting back until all are used, then anew: on
// one sheet a character comes back only once the list is spent, so one run
// is not read under several names.
class Deck {
 public:
  // The Deck keeps a reference to the caller's generator. Decks built on one generator interleave
  // their draws, so the order of Draw calls fixes every name for a seed.
  Deck(std::u32string_view chars, SplitMix64& rng) : chars_(chars), rng_(rng) {}
  char32_t Draw() {
    // The deck refills on the first draw and again each time the list is used up, so a character
    // can return only after every other one has been drawn.
    if (left_.empty()) left_.assign(chars_.begin(), chars_.end());
    const std::size_t k = rng_.Below(left_.size());
    const char32_t c = left_[k];
    // The last character moves into the drawn slot, so removal costs no shift. The order of left_
    // does not matter because each pick is by random index.
    left_[k] = left_.back();
    left_.pop_back();
    return c;
  }

 private:
  std::u32string_view chars_;
  SplitMix64& rng_;
  std::u32string left_;
};

}  // namespace

std::vector<std::u32string> PanelNames(int count, std::uint64_t seed) {
  // The seed is XORed with a constant. MakePanel mixes the same seed with a different constant, so
  // the two generators do not run in step.
  SplitMix64 rng{seed ^ 0x70616E656Cull};
  Deck surnames(kPanelSurnames, rng), given(kPanelGiven, rng);
  std::vector<std::u32string> out;
  while (static_cast<int>(out.size()) < count) {
    // Shapes 0-8 give one given character (two characters in all), 9-17 give two, 18 gives a
    // compound surname and two, and 19 gives a surname and three. Compound surnames are not dealt
    // from a deck, so they can repeat.
    const std::size_t shape = rng.Below(20);
    std::u32string name;
    std::size_t givenCount = shape < 9 ? 1 : 2;
    if (shape == 18) {
      name = kPanelCompoundSurnames[rng.Below(std::size(kPanelCompoundSurnames))];
    } else {
      name = surnames.Draw();
      if (shape == 19) givenCount = 3;
    }
    for (std::size_t k = 0; k < givenCount; ++k) name += given.Draw();
    out.push_back(name);
  }
  return out;
}

}  // namespace cangtou::poemsvc
