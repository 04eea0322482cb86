#pragma once
// The one component placed in the start scene: at its creation it runs the start-up order and
// opens the boot screen.

#include "platform/scene.h"

class Entry : public platform::Component {
 public:
  void Awake() override {
    Init();
    Show();
  }
  void Init();
  void Show();
};
