/*
 * Creates the program's one window, then runs it; Run's result becomes the exit code.
 */
#include "platform/Application.h"
#include "ui/Unit1.h"

int main(int ArgumentCount, char** Arguments) {
  TApplication App(ArgumentCount, Arguments);
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  Application->CreateForm(Form1);
  return Application->Run();
}
