/*
 * Starts the game manager first, then opens the boot screen's panel.
 */
#include "app/Entry.h"

#include "core/ZelGameManager.h"
#include "ui/GlobalCanvas.h"

void Entry::Init() {
  ZelGameManager::Instance().Init();
}

void Entry::Show() {
  GlobalCanvas::Instance().OpenUI("BootScreenUI", UILayer::Middle);
}
