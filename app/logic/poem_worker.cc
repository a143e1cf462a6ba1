#include "app/logic/poem_worker.h"

#include "app/logic/poem_menu.h"
#include "app/logic/typing.h"
#include "poem/poem_page.h"
#include "poem/poem_request.h"

namespace cangtou {

Label PoemLineLabel(int line) { return static_cast<Label>(line + 1); }

void FetchAndShowPoem(WindowServices& services, ProgramState& state, ProgramState::Ticket ticket) {
  const Text name = services.EditText();
  const Text page = FetchPoemPage(name, state.PoemServiceHost());
  ShowPoemPage(services, state, ticket, page, name);
}

void ShowPoemPage(WindowServices& services, ProgramState& state, ProgramState::Ticket ticket,
                  const Text& page, const Text& name) {
  const TextArray lines = CutPoemLines(page);

  // Tested once: while a newer press is typing its header, 透明标签1 shows a
  // prefix and a bar, which never equals the header.
  const Text onScreen = services.LabelText(Label::k1);
  const Text header = state.CurrentHeader();
  if (onScreen == header) {
    ShownPoem poem{.name = name, .header = header, .lines = {}, .notes = ReadPoemNotes(page)};
    for (int k = 1; k <= 4 && k <= Count(lines); ++k) poem.lines.push_back(lines[k]);
    // The menu and the labels' notes know the whole poem from the start; a
    // reader of the screen need not wait for the typing.
    state.SetShownPoem(ticket, poem);
    state.IfCurrent(ticket, [&] { SendPoemNotes(services, state, poem); });
    for (int k = 1; k <= 4 && k <= Count(lines); ++k) {
      const Label label = PoemLineLabel(k);
      const bool whole = TypeOutWith(
          services, lines[k],
          [&](const Text& shown) {
            return state.IfCurrent(ticket, [&] { services.SetLabelText(label, shown); });
          },
          [&] { return state.FinishingNow(ticket); });
      if (!whole) break;
    }
  }

  state.IfCurrent(ticket, [&] { services.PauseMp3(); });
}

}  // namespace cangtou
