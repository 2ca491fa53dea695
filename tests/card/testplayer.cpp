// A stand-in for the player in the writer's tests: a tiny program that carries the player's mark,
// so the cards the tests write stay small.
int main() {
    return 0;
}
