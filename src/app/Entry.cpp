#include "app/Entry.h"

#include "core/GameManager.h"
#include "ui/GlobalCanvas.h"

void Entry::Init() {
  GameManager::Instance().Init();
}

void Entry::Show() {
  GlobalCanvas::Instance().OpenUI("BootScreenUI", UILayer::Middle);
}
