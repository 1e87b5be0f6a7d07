/* The least an SDL2 window game does before its first picture, the floor for
 * the game's start-up: the same framebuffer hint as the game, SDL's video, a
 * 640x702 window, its surface filled with one colour and sent. It then waits
 * for its window to be closed (or for a signal). */
#include <SDL.h>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("floor", 0, 0, 640, 702, 0);
    SDL_Surface* s = w ? SDL_GetWindowSurface(w) : NULL;
    if (!s) return 1;
    SDL_FillRect(s, NULL, SDL_MapRGB(s->format, 0, 0, 170));
    SDL_UpdateWindowSurface(w);
    SDL_Event e;
    while (SDL_WaitEvent(&e) && e.type != SDL_QUIT) {
    }
    SDL_Quit();
    return 0;
}
