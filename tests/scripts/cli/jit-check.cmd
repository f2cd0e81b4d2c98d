args: --jit check
