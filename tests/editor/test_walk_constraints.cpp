// Every control file of the fixtures and examples: the Constraints and the
// Box/Restraints dialogs opened and closed with OK leave the saved file as
// it was (the constraints dialog renumbers the codes as Save does).
#include "dialogs_support.h"
#include "editor/scrivel_constraints.h"
#include "editor/scrivel_restraints.h"

namespace {

using namespace dialogs_test;

struct ConstraintsWalk : Dialogs {};

TEST_F(ConstraintsWalk, BothDialogsOpenedAndClosedWithOkKeepTheFile) {
  const int read = walk_corpus([](const fs::path& src) {
    // OK of the dialog, or of the message of a file without refined parameters.
    script::add_answers({"ok"});
    EXPECT_NO_THROW(scrivel::scrivel_constraints::info_constraints()) << src;
    script::add_answers({"ok"});
    EXPECT_NO_THROW(scrivel::scrivel_restraints::info_restraints()) << src;
    EXPECT_EQ(script::answers_left(), 0u) << src;
    platform::kit::kit().script.clear();
    for (const auto& l : script::log())
      if (l.find("message_box") != std::string::npos && l.find("Error Message") == std::string::npos)
        ADD_FAILURE() << src << ": " << l;
    return true;
  });
  EXPECT_GE(read, 30);
}

}  // namespace
