#pragma once

// The three windows of the process, created once at start-up.
class TForm1;
class TForm2;
class TForm3;
extern TForm1* Form1;
extern TForm2* Form2;
extern TForm3* Form3;
