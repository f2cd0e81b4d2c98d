args: make:model Post
