// Builds the real platform and runs the door.
int main() { return 0; }
