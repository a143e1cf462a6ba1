#include "app/logic/generate_command.h"

#include "app/logic/poem_menu.h"
#include "app/logic/poem_worker.h"
#include "app/logic/typing.h"
#include "app/logic/user_choices.h"
#include "text/codec.h"
#include "text/environment.h"
#include "text/numbers.h"
#include "text/primitives.h"

namespace cangtou {
namespace {

constexpr Label kAllLabels[] = {Label::k1, Label::k2, Label::k3, Label::k4, Label::k5};

// The header animation: the step count is fixed by the header at the start,
// but each step and the final text use the header current at that moment, so
// a nested press's newer header takes over the interrupted animation. The
// final write and the worker's ticket are taken together, so no worker of an
// earlier press can type after this header is complete.
ProgramState::Ticket TypeOutHeader(WindowServices& services, ProgramState& state,
                                   ProgramState::Ticket press) {
  ProgramState::Ticket ticket = 0;
  TypeOut(services, {.text = [&] { return state.CurrentHeader(); },
                     .show =
                         [&](const Text& shown, bool whole) {
                           if (!whole) {
                             services.SetLabelText(Label::k1, shown);
                           } else {
                             ticket = state.NewTicket([&] {
                               services.SetLabelText(Label::k1, shown);
                               services.SetLabelNote(Label::k1, HeaderNote(state, shown));
                             });
                           }
                           return true;
                         },
                     .finishNow = [&] { return state.FinishingNow(press); }});
  return ticket;
}

}  // namespace

Text BuildHeaderLine(const Text& name, bool ticked, int score) {
  Text header = "姓名："_gbk + name;
  if (ticked) header += "【"_gbk + IntToText(score) + "分】"_gbk;
  return header;
}

Text TypingSoundPath() { return DataDirectory() + "/打字声.mp3"_gbk; }

int DrawScore() {
  SeedRandom();
  return RandomInRange(90, 100);
}

void OnGenerateClicked(WindowServices& services, ProgramState& state,
                       const std::function<int()>& drawScore) {
  const int score = drawScore();

  // A new press: from here on no older worker writes a label or pauses the sound.
  const ProgramState::Ticket press = state.BeginPress([&] {
    for (Label label : kAllLabels) {
      services.SetLabelText(label, "");
      services.SetLabelNote(label, {});
    }
    services.SetPageCue({});
  });
  PlayTypingSound(services, state);

  const bool ticked = services.IsTicked();
  const Text name = services.EditText();
  const Text header = BuildHeaderLine(name, ticked, score);
  state.SetCurrentHeader(header);
  services.SetLabelNote(Label::k1, HeaderNote(state, header));

  const ProgramState::Ticket ticket = TypeOutHeader(services, state, press);
  // A thread that cannot be started is not reported: the header stays and
  // the sound keeps playing.
  services.StartThread([&services, &state, ticket] { FetchAndShowPoem(services, state, ticket); });
}

}  // namespace cangtou
