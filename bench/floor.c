/* The floor of process cost: a statically linked C program that does nothing. */
int main(void) { return 0; }
