/*
 * Checks that StateHolder makes a state on first use, returns the same object afterwards, drops
 * its states when replaced, and copes with a state that asks for another while being made.
 */
#include <gtest/gtest.h>

#include <string>

#include "state_holder.h"

namespace {

// Shared by the tests in this process, so a test that counts resets them first.
int made = 0, dropped = 0;

struct Counted {
  Counted() { ++made; }
  ~Counted() { ++dropped; }
  int value = 0;
};

struct Other {
  std::string text = "initial";
};

// Asks for another state while it is being made.
struct Nested {
  explicit Nested(StateHolder& h) : other(h.get<Other>()) {}
  Other& other;
};

// get makes its states without arguments, so the holder reaches MadeWithOther's constructor
// through this pointer.
StateHolder* nesting_holder = nullptr;
struct MadeWithOther : Nested {
  MadeWithOther() : Nested(*nesting_holder) {}
};

TEST(StateHolder, MakesEachTypeOnceOnFirstUse) {
  made = dropped = 0;
  StateHolder h;
  EXPECT_EQ(made, 0);
  h.get<Counted>().value = 7;
  EXPECT_EQ(h.get<Counted>().value, 7);
  EXPECT_EQ(&h.get<Counted>(), &h.get<Counted>());
  EXPECT_EQ(made, 1);
  EXPECT_EQ(h.get<Other>().text, "initial");
  EXPECT_NE(static_cast<void*>(&h.get<Other>()), static_cast<void*>(&h.get<Counted>()));
}

TEST(StateHolder, AFreshHolderDropsTheOldStatesAndMakesNewOnes) {
  made = dropped = 0;
  StateHolder h;
  h.get<Counted>().value = 7;
  h.get<Other>().text = "changed";
  // Of the two old states just one is a Counted, hence one drop; the empty temporary adds none.
  h = StateHolder{};
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(h.get<Counted>().value, 0);
  EXPECT_EQ(h.get<Other>().text, "initial");
  EXPECT_EQ(made, 2);
}

TEST(StateHolder, AStateMadeWhileAnotherIsMadeKeepsBoth) {
  StateHolder h;
  nesting_holder = &h;
  // The inner get may resize the holder's vector before the outer state is stored.
  MadeWithOther& outer = h.get<MadeWithOther>();
  EXPECT_EQ(&outer.other, &h.get<Other>());
  h.get<Other>().text = "seen";
  EXPECT_EQ(h.get<MadeWithOther>().other.text, "seen");
  nesting_holder = nullptr;
}

}  // namespace
