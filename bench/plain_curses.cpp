// The baseline that terminal_session runs beside the game: a trivial curses program that draws
// one screen of 80 x 25 in colours, with "STARTS." in it as the game's briefing has, and ends
// at the first key.
#include <clocale>
#include <curses.h>

int main() {
    std::setlocale(LC_ALL, "");
    initscr();
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    curs_set(0);
    start_color();
    for (short pair = 1; pair < 8; ++pair) {
        init_pair(pair, COLOR_WHITE, pair);
    }
    for (int row = 0; row < LINES; ++row) {
        attrset(COLOR_PAIR(row % 7 + 1));
        // The last cell stays empty: writing it would scroll the screen.
        const int width = row == LINES - 1 ? COLS - 1 : COLS;
        for (int column = 0; column < width; ++column) {
            mvaddch(row, column, static_cast<chtype>('a' + (row + column) % 26));
        }
    }
    attrset(A_NORMAL);
    mvaddstr(LINES / 2, COLS / 2 - 4, "STARTS.");
    refresh();
    getch();
    endwin();
    return 0;
}
