#pragma once
#include <string>

#include "../core/world.h"

class notification;

// The masked password field inside an input dialog.
class notificationInputText : public Component {
 public:
  notificationInputText(notification* owner, double x, double y, double width, double height,
                        std::string prefill)
      : owner_(owner), Text(std::move(prefill)) {
    this->x = x, this->y = y, Width = width, Height = height;
  }
  void create() override;
  // Timer 2 fades the field out and removes it.
  void timer(int n) override;
  notification* owner_;
  std::string Text;
  int Active = 0;
  double Width = 0, Height = 0;
  double alpha = 1;
};
