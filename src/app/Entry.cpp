/*
 * Runs the start-up first, since its steps set up the UI manager that then opens the boot screen.
 */
#include "app/Entry.h"

#include "core/GameManager.h"
#include "ui/UiManager.h"

void Entry::Init() {
  GameManager::Instance().Init();
}

void Entry::Show() {
  UiManager::Instance().OpenPanel("BootScreenUI", UiLayer::Middle);
}
