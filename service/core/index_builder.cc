/*
 * Builds the verse index in one pass. It first loads the corpus file list, the GBK table, the
 * Unihan data, both OpenCC converters and the variant fold, returning the first error any of them
 * reports. It then reads each file's poems into VerseLines and Stanzas. From the finished line
 * sets it derives character info, meaning vectors, line classes, posting lists, name forms, donors
 * and run lists, and stores each in an IndexWriter section. Finally it fills the header and writes
 * the file.
 */
#include "service/core/index_builder.h"

#include <cstdio>
#include <filesystem>

#include "service/core/char_forms.h"
#include "service/core/chinese_convert.h"
#include "service/core/corpus_files.h"
#include "service/core/corpus_text.h"
#include "service/core/donors.h"
#include "service/core/gbk_table.h"
#include "service/core/index_format.h"
#include "service/core/index_writer.h"
#include "service/core/line_classes.h"
#include "service/core/line_meaning.h"
#include "service/core/postings.h"
#include "service/core/unihan.h"
#include "service/core/verse_lines.h"

namespace cangtou::poemsvc {

namespace fmt = format;

Result<IndexStats> BuildVerseIndex(const IndexSources& sources, const std::string& outPath) {
  const std::filesystem::path root = sources.corpusDir;
  auto files = CorpusFiles(root);
  if (!files) return Failure{files.error()};
  auto gbk = LoadGbkTable();
  if (!gbk) return Failure{gbk.error()};
  auto unihan = LoadUnihan(sources.unihanDir);
  if (!unihan) return Failure{unihan.error()};
  // t2s simplifies the text and feeds the fold; s2t is used only when building name forms.
  const ChineseConverter t2s("t2s.json"), s2t("s2t.json");
  if (!t2s.ok() || !s2t.ok()) return Failure{"OpenCC cannot load t2s.json / s2t.json"};
  auto fold = FoldVariants(*gbk, *unihan, t2s);
  if (!fold) return Failure{fold.error()};

  IndexStats stats;
  VerseLines lines(*gbk);
  Stanzas stanzas;
  bool inShi = true;
  for (const CorpusFile& file : *files) {
    // EndOfShi is called once. That happens at the first non-shi file, before its lines are added,
    // or after the loop when every file is shi.
    if (inShi && !file.shi) {
      lines.EndOfShi();
      inShi = false;
    }
    auto poems = ReadPoemTexts(file, t2s, *fold);
    if (!poems) return Failure{poems.error()};
    ++stats.files;
    stats.poems += static_cast<std::uint32_t>(poems->size());
    for (const PoemText& poem : *poems) {
      stats.markedPoems += !poem.marks.empty();
      stanzas.Add(poem, *gbk);
    }
    // The stats are passed in so that AddPoems can record its own counts into them.
    if (auto added = lines.AddPoems(*poems, file.credit.dynasty, stats); !added)
      return Failure{added.error()};
  }
  if (inShi) lines.EndOfShi();

  const auto& sets = lines.lines();
  // Character tones come from the counts gathered while lines were added, so this must follow the
  // loop.
  const std::vector<fmt::CharInfo> info = CharInfos(*gbk, *unihan, lines.toneCounts());
  const Meaning meaning = TrainMeaning(stanzas, sets);
  // Index 0 of classes holds the 5-character lines and index 1 the 7-character lines, matching
  // filler5 and filler7.
  const LinePostings classes = ClassifyLines(sets, info, meaning, stats);
  const PostingLists lists = BuildPostingLists(sets, classes);
  const std::vector<std::uint32_t> filler5 = SortedPostings(classes[0]);
  const std::vector<std::uint32_t> filler7 = SortedPostings(classes[1]);
  const std::vector<fmt::NameForm> forms = NameForms(*gbk, *unihan, t2s, s2t, *fold);
  const std::vector<std::uint16_t> donors = Donors(*gbk, *unihan, sets);

  IndexWriter writer;
  writer.Set(fmt::kText5, sets[0].text);
  writer.Set(fmt::kText7, sets[1].text);
  writer.Set(fmt::kPoemOf5, sets[0].poemOf);
  writer.Set(fmt::kPoemOf7, sets[1].poemOf);
  writer.Set(fmt::kStarts, lists.starts);
  writer.Set(fmt::kPostings, lists.postings);
  writer.Set(fmt::kListStart, lists.listStart);
  writer.Set(fmt::kFiller5, filler5);
  writer.Set(fmt::kFiller7, filler7);
  writer.Set(fmt::kPoems, lines.poems());
  writer.Set(fmt::kStrings, lines.strings().blob());
  writer.Set(fmt::kCharInfo, info);
  writer.Set(fmt::kGbkToUnicode, gbk->toUnicode);
  writer.Set(fmt::kNameForms, forms);
  writer.Set(fmt::kDonors, donors);
  writer.Set(fmt::kVectorOf, meaning.rowOf);
  writer.Set(fmt::kVectors, meaning.rows);
  writer.Set(fmt::kMeanLine, meaning.meanLine);
  writer.Set(fmt::kTopics, meaning.topics);
  const auto& runs = lines.runs();
  const auto runPoems5 = runs[0].Records(), runPoems7 = runs[1].Records();
  writer.Set(fmt::kRunPoems5, runPoems5);
  writer.Set(fmt::kRunPoems7, runPoems7);
  writer.Set(fmt::kRunLines5, runs[0].lines);
  writer.Set(fmt::kRunLines7, runs[1].lines);
  const RunLists runLists = BuildRunLists(sets, runs);
  writer.Set(fmt::kRunStarts, runLists.starts);
  writer.Set(fmt::kRunPostings, runLists.postings);
  writer.Set(fmt::kRunListStart, runLists.listStart);

  fmt::Header header{};
  // An explicit corpusVersion wins; otherwise the version is read from the corpus folder.
  const std::string version =
      sources.corpusVersion.empty() ? CorpusVersion(root) : sources.corpusVersion;
  // snprintf keeps at most 47 bytes plus the NUL, so a longer version is cut rather than
  // overrunning the field.
  std::snprintf(header.corpusVersion, sizeof header.corpusVersion, "%s", version.c_str());
  // Index 0 of each set is the 5-character lines and index 1 the 7-character lines.
  for (std::size_t l = 0; l < sets.size(); ++l) {
    header.lineCount[l] = sets[l].size();
    header.shiLineCount[l] = sets[l].shiLines;
  }
  header.poemCount = static_cast<std::uint32_t>(lines.poems().size());
  header.nameFormCount = static_cast<std::uint32_t>(forms.size());
  auto written = writer.Write(header, outPath);
  if (!written) return Failure{written.error()};

  stats.lines5 = sets[0].size();
  stats.lines7 = sets[1].size();
  stats.shiLines5 = sets[0].shiLines;
  stats.shiLines7 = sets[1].shiLines;
  // creditedPoems counts the poem records VerseLines kept, while stats.poems counts every poem
  // read from the files.
  stats.creditedPoems = header.poemCount;
  stats.runPoems5 = static_cast<std::uint32_t>(runs[0].poems.size());
  stats.runPoems7 = static_cast<std::uint32_t>(runs[1].poems.size());
  // The writer returns the number of bytes written.
  stats.bytes = *written;
  return stats;
}

}  // namespace cangtou::poemsvc
