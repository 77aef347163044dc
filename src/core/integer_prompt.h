#pragma once
#include <functional>
#include <string>

#include "../platform/renderer.h"
#include "world.h"

// The integer prompt, drawn in the app because the desktop and phone systems offer none: a
// question, a number that "-" and "+" or typed digits change, and "Cancel" / "Ok". "Ok" (or
// Return) answers the number through the callback; "Cancel" closes the prompt with no answer.
class IntegerPrompt : public Component {
 public:
  IntegerPrompt(std::string text, int def, std::function<void(int)> answer);
  void create() override;
  void update() override;
  void draw() override;

  std::string text;
  int value;
  int default_value;

 private:
  struct Button {
    std::string label;
    double x1, y1, x2, y2;
  };
  void finish(int answer);
  void close();
  std::function<void(int)> answer_;
  int saved_free_to_move_ = 1;
  double top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;
  Button minus_, plus_, cancel_, ok_;
  Font font_{1, 4}, value_font_{0, 2};
};

// Asks for a whole number with a default answer.
void ask_integer(const std::string& text, int def, std::function<void(int)> answer);
// Closes an open prompt without an answer, leaving the input gate to whatever closed it.
void dismiss_integer_prompt();
