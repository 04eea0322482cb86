#pragma once
// The boot screen: starts the ad-mediation service, fills a 3-second progress bar and fades over
// to the start screen.

#include "platform/ui.h"
#include "ui/Panel.h"

class BootScreen : public Panel {
 public:
  void Init() override;
  void Open() override;
  void Close() override;
  void PlayLaunchAd();

  platform::Slider* ProgressBar = nullptr;
};
