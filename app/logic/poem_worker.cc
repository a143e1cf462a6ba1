#include "app/logic/poem_worker.h"

#include "app/logic/generate_command.h"
#include "app/logic/poem_menu.h"
#include "app/logic/poem_pages.h"
#include "app/logic/typing.h"
#include "app/logic/user_choices.h"
#include "poem/poem_page.h"
#include "poem/poem_request.h"

namespace cangtou {

Label PoemLineLabel(int line) { return static_cast<Label>(line + 1); }

void FetchAndShowPoem(WindowServices& services, ProgramState& state, ProgramState::Ticket ticket) {
  const Text name = services.EditText();
  const Text page = FetchPoemPage(name, state.PoemServiceHost(), state.CurrentSettings().choices);
  ShowPoemPage(services, state, ticket, page, name);
}

namespace {

// Types page (0-based) of poem onto the labels, one line after another;
// false when a newer press took over.
bool TypePage(WindowServices& services, ProgramState& state, ProgramState::Ticket ticket,
              const ShownPoem& poem, int page) {
  for (int k = 1; k <= kLinesPerPage; ++k) {
    const std::size_t i = static_cast<std::size_t>(page * kLinesPerPage + k - 1);
    if (i >= poem.lines.size()) break;
    const Label label = PoemLineLabel(k);
    const bool whole = TypeOutWith(
        services, poem.lines[i],
        [&](const Text& shown) {
          return state.IfCurrent(ticket, [&] { services.SetLabelText(label, shown); });
        },
        [&] { return state.FinishingNow(ticket); });
    if (!whole) return false;
  }
  return true;
}

}  // namespace

void ShowPoemPage(WindowServices& services, ProgramState& state, ProgramState::Ticket ticket,
                  const Text& page, const Text& name) {
  const TextArray lines = CutPoemLines(page);

  // Tested once: while a newer press is typing its header, 透明标签1 shows a
  // prefix and a bar, which never equals the header.
  const Text onScreen = services.LabelText(Label::k1);
  const Text header = state.CurrentHeader();
  if (onScreen == header) {
    ShownPoem poem{.name = name, .header = header, .lines = {}, .notes = ReadPoemNotes(page)};
    for (int k = 1; k <= Count(lines) && poem.lines.size() < kMostPoemLines; ++k)
      poem.lines.push_back(lines[k]);
    // The menu and the labels' notes know the whole poem from the start; a
    // reader of the screen need not wait for the typing.
    if (state.SetShownPoem(ticket, poem)) RememberPoem(state, poem);
    const int pages = PageCount(poem);
    state.IfCurrent(ticket, [&] {
      SendPoemNotes(services, state, poem, 0);
      services.SetPageCue(PageCue(0, pages));
    });
    for (int p = 0; TypePage(services, state, ticket, poem, p); ++p) {
      state.PageTyped(ticket, p);
      if (p + 1 >= pages) break;
      // The poem rests until the person turns the page; the sound with it.
      state.IfCurrent(ticket, [&] { services.PauseMp3(); });
      if (!state.WaitForPageTurn(ticket)) return;
      state.IfCurrent(ticket, [&] {
        for (int k = 1; k <= kLinesPerPage; ++k) services.SetLabelText(PoemLineLabel(k), "");
        SendPoemNotes(services, state, poem, p + 1);
        services.SetPageCue(PageCue(p + 1, pages));
        PlayTypingSound(services, state);
      });
    }
  }

  state.TypingEnded(ticket);
  state.IfCurrent(ticket, [&] { services.PauseMp3(); });
}

}  // namespace cangtou
