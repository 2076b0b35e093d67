/* A program that does nothing: the cost of starting a process, beside which the program's
 * own start-up is measured. */
int main(void) {
  return 0;
}
