#include "app/logic/poem_worker.h"

#include "app/logic/typing.h"
#include "poem/poem_page.h"
#include "poem/poem_request.h"

namespace cangtou {

Label PoemLineLabel(int line) { return static_cast<Label>(line + 1); }

void FetchAndShowPoem(WindowServices& services, ProgramState& state, ProgramState::Ticket ticket) {
  const Text name = services.EditText();
  const Text page = FetchPoemPage(name, state.PoemServiceHost());
  ShowPoemPage(services, state, ticket, page);
}

void ShowPoemPage(WindowServices& services, ProgramState& state, ProgramState::Ticket ticket,
                  const Text& page) {
  const TextArray lines = CutPoemLines(page);

  // Tested once: while a newer press is typing its header, 透明标签1 shows a
  // prefix and a bar, which never equals the header.
  if (services.LabelText(Label::k1) == state.CurrentHeader()) {
    for (int k = 1; k <= 4 && k <= Count(lines); ++k) {
      const Label label = PoemLineLabel(k);
      const bool whole = TypeOutWith(services, lines[k], [&](const Text& shown) {
        return state.IfCurrent(ticket, [&] { services.SetLabelText(label, shown); });
      });
      if (!whole) break;
    }
  }

  state.IfCurrent(ticket, [&] { services.PauseMp3(); });
}

}  // namespace cangtou
