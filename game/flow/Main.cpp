// Entry point of the game. The application object arrives with the application base; until then
// the program only starts and exits cleanly.
int main(int /*argc*/, char** /*argv*/)
{
    return 0;
}
